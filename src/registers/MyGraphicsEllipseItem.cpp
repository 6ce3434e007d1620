/*
 * Builds the layer plane editor's sensor dot, passing its parent on.
 */
#include "MyGraphicsEllipseItem.h"

MyGraphicsEllipseItem::MyGraphicsEllipseItem(QGraphicsItem* parent)
    : QGraphicsEllipseItem(parent)
{
}
