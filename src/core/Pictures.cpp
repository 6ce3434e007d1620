/*
 * Registers the compiled-in resources once, however often init is called.
 */
#include "Pictures.h"

#include <QtGlobal>

static void registerPictures()
{
    Q_INIT_RESOURCE(hmpictures);
}

void Pictures::init()
{
    static const bool done = (registerPictures(), true);
    Q_UNUSED(done);
}
