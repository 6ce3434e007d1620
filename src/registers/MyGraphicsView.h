#pragma once

#include <QGraphicsView>

// The view of the layer plane editor.
class MyGraphicsView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit MyGraphicsView(QWidget* parent = nullptr);
};
