#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

struct SystemContext;

namespace Ui {
class Layout;
}

// The register of sensor layouts: the stored names on the left, the name
// and picture of the current layout on the right. Only the names are read
// for the list; a picture is decoded when its layout is shown.
class Layout : public QWidget
{
    Q_OBJECT

public:
    explicit Layout(QWidget* parent = nullptr);
    ~Layout() override;

    void SetSystemContext(SystemContext* context);

    QString currentName() const { return m_name; }
    QPixmap currentPicture() const { return m_picture; }

public slots:
    void pt_Add_clicked();
    void pt_Delete_clicked();
    void pt_TableWidget_clicked(int row, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RefreshTable();
    void ShowLayout();
    void showPicture();
    void audit(const QString& content);
    static void provideTexture();

    Ui::Layout* ui;
    QPixmap m_picture;
    QString m_name;
    SystemContext* m_context = nullptr;
};
