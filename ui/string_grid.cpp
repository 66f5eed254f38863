#include "ui/string_grid.h"

#include <QHeaderView>

#include "ui/font.h"

namespace cf::ui {
namespace {

Qt::Alignment gridAlignment(int alignment) {
    switch (alignment) {
        case 1:
            return Qt::AlignRight | Qt::AlignVCenter;
        case 2:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

StringGrid::StringGrid(QWidget* parent) : Control<QTableWidget>(parent) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
}

void StringGrid::setFontFace(const QString& face, std::optional<int> points) {
    setFont(screenFont(face, points));
}

void StringGrid::setHeaderBold(bool bold) {
    QFont headerFont = font();
    headerFont.setBold(bold);
    horizontalHeader()->setFont(headerFont);
}

void StringGrid::setRowSelect(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void StringGrid::setAutoExpandColumns(bool on) {
    horizontalHeader()->setStretchLastSection(on);
}

void StringGrid::addColumn(const QString& header, int width, int alignment) {
    const int column = columnCount();
    setColumnCount(column + 1);
    auto* item = new QTableWidgetItem(header);
    item->setTextAlignment(gridAlignment(alignment));
    setHorizontalHeaderItem(column, item);
    setColumnWidth(column, width);
    alignments_.push_back(alignment);
}

int StringGrid::columnAlignment(int column) const {
    return alignments_.at(static_cast<size_t>(column));
}

void StringGrid::setRows(const std::vector<QStringList>& rows) {
    clearContents();
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rowCount(); ++r) {
        const QStringList& cells = rows[static_cast<size_t>(r)];
        for (int c = 0; c < columnCount(); ++c) {
            auto* item = new QTableWidgetItem(c < cells.size() ? cells[c] : QString());
            item->setTextAlignment(gridAlignment(alignments_[static_cast<size_t>(c)]));
            setItem(r, c, item);
        }
    }
}

QString StringGrid::cell(int row, int column) const {
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

}  // namespace cf::ui
