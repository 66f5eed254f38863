#include "ui/open_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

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

}  // namespace

QStringList nameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            patterns.append(pattern.trimmed());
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
