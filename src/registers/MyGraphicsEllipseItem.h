#pragma once

#include <QGraphicsEllipseItem>
#include <QString>

// One sensor point of the layer plane editor: a dot with its channel label.
class MyGraphicsEllipseItem : public QGraphicsEllipseItem
{
public:
    enum { Type = UserType + 1 };

    explicit MyGraphicsEllipseItem(QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }

    QString label;
};
