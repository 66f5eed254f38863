// The open-file dialog. Its filter is given as pairs "description|patterns|description|...",
// patterns separated by ";".
#pragma once

#include <memory>

#include <QObject>
#include <QStringList>

class QFileDialog;
class QWidget;

namespace cf::ui {

class OpenDialog : public QObject {
    Q_OBJECT

public:
    explicit OpenDialog(QWidget* owner);

    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    void setFilter(const QString& filter) { filter_ = filter; }
    QString filter() const { return filter_; }

    // Shows the dialog; true when a file was chosen.
    bool execute();
    QString fileName() const { return fileName_; }

private:
    QWidget* owner_;
    QString title_;
    QString filter_;
    QString fileName_;
};

// The dialog as execute() shows it: Qt's own dialog, never the desktop's, whose texts follow
// the desktop's language rather than the program's Spanish.
std::unique_ptr<QFileDialog> buildOpenDialog(QWidget* owner, const QString& title,
                                             const QString& filter);

// Qt's name filters for a filter text. Patterns match without regard to case, as file names
// do where the catalogue's pictures come from, so each pattern is offered in both cases.
QStringList nameFilters(const QString& filter);

}  // namespace cf::ui
