/*
 * Builds the layer plane editor's view, handing the parent to QGraphicsView.
 */
#include "MyGraphicsView.h"

MyGraphicsView::MyGraphicsView(QWidget* parent)
    : QGraphicsView(parent)
{
}
