#include "ui/open_dialog.h"

#include <algorithm>

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QTreeView>

#include "ui/testing.h"

namespace cf::ui {
namespace {

// The file list of the dialog with sizes and dates in the program's Spanish: Qt's file system
// model writes them in the language the system is set to.
class SpanishFileList final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex file = mapToSource(index);
        switch (index.column()) {
            case kSizeColumn:
                if (files->isDir(file)) break;
                return QLocale().formattedDataSize(files->size(file));
            case kDateColumn:
                return QLocale().toString(files->lastModified(file), QLocale::ShortFormat);
            default:
                break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // The file system model's columns: name, size, kind, date of the last change.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
};

// Widens a dialog, when it is shown, until its list holds columns of a total width.
class WidthFitter final : public QObject {
public:
    WidthFitter(QTreeView* view, int columns, QWidget* dialog)
        : QObject(dialog), view_(view), columns_(columns) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && view_) {
            auto* dialog = static_cast<QWidget*>(watched);
            const int missing = columns_ + 2 * view_->frameWidth() +
                                view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 -
                                view_->width();
            if (missing > 0) dialog->resize(dialog->width() + missing, dialog->height());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QTreeView> view_;
    int columns_;
};

// Qt sizes the file list's columns for English texts ("128.88 GB", "10/29/81 02:02PM"), which
// cuts the Spanish sizes, kinds, dates and headings: each column is widened to the widest of its
// heading and a long text of its kind, and the dialog to hold them all side by side.
void fitColumnsToSpanish(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model()) return;
    QHeaderView* header = view->header();
    const QLocale spanish;
    const QString longest[] = {
        QString(),
        spanish.formattedDataSize(Q_INT64_C(1023) * 1024 * 1024 + 1023 * 1024),
        QStringLiteral("Carpeta de archivos"),
        spanish.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58)), QLocale::ShortFormat),
    };
    const QFontMetrics text(view->font());
    const QFontMetrics heading(header->font());
    // Room for the cell's and the heading's margins and the heading's sort mark.
    const int room = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin) + 24;
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        const int wanted = std::max(heading.horizontalAdvance(title),
                                    column < 4 ? text.horizontalAdvance(longest[column]) : 0) +
                           room;
        if (header->sectionSize(column) < wanted) header->resizeSection(column, wanted);
        total += header->sectionSize(column);
    }
    // Once the dialog is laid out, it is widened until the list holds the columns side by side.
    dialog.installEventFilter(new WidthFitter(view, total, &dialog));
}

}  // namespace

QStringList nameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Steps over whole pairs, so a description without patterns at the end is dropped: "A|*.bmp|B"
    // gives one filter, "A (*.bmp *.BMP)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            patterns.append(pattern.trimmed());
            // A pattern without lower-case letters, such as "*.*", is not listed twice.
            if (pattern.trimmed().toUpper() != pattern.trimmed())
                patterns.append(pattern.trimmed().toUpper());
        }
        filters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' ')));
    }
    return filters;
}

std::unique_ptr<QFileDialog> buildOpenDialog(QWidget* owner, const QString& title,
                                             const QString& filter) {
    auto dialog = std::make_unique<QFileDialog>(owner, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(nameFilters(filter));
    dialog->setProxyModel(new SpanishFileList(dialog.get()));
    fitColumnsToSpanish(*dialog);
    return dialog;
}

OpenDialog::OpenDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

bool OpenDialog::execute() {
    if (testing::Session* session = testing::Session::active()) {
        if (session->hasStandardDialogHandler())
            session->showStandardDialog(*buildOpenDialog(owner_, title_, filter_));
        const auto answer = session->takeOpenFileAnswer({title_, nameFilters(filter_), {}});
        fileName_ = answer.value_or(QString());
        return answer.has_value() && !answer->isEmpty();
    }
    const auto dialog = buildOpenDialog(owner_, title_, filter_);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        fileName_.clear();
        return false;
    }
    fileName_ = dialog->selectedFiles().first();
    return true;
}

}  // namespace cf::ui
