/*
 * Shows rows of text in a table view and keeps the column widths in step with the space there is.
 * Rows are built cell by cell into a compact store, which the model takes over whole and from
 * which the view draws its cells. The grid keeps, column by column, the width asked for and a text
 * that must stay whole, and works out the real widths from both whenever a column, such a text or
 * the grid's size changes.
 */
#include "ui/string_grid.h"

#include <algorithm>
#include <cmath>

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

#include "ui/font.h"

namespace cf::ui {
namespace {

// Numbers other than 1 and 2 mean left. They differ from those of Printer::text(), where 2 is
// right.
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

// Stores where the cell ends in the joined row text, not its length: "ab", "" and "cde" give 2, 2
// and 5.
void GridRows::addCell(QStringView cell) {
    pending_.append(cell);
    // Cells past 65535 characters of a row are cut there: a grid row shows far less.
    bounds_.push_back(static_cast<uint16_t>(std::min<qsizetype>(pending_.size(), 0xFFFF)));
}

void GridRows::endRow() {
    // Cut at the same length as the bounds, so no bound points past the stored text.
    texts_.emplace_back(pending_.constData(), std::min<qsizetype>(pending_.size(), 0xFFFF));
    pending_.resize(0);
    // The end of this row's bounds is also the start of the next row's, and cell() reads both
    // entries.
    firstBound_.push_back(static_cast<uint32_t>(bounds_.size()));
}

// The view returned points into the stored row, so it must not outlive it. The row must exist,
// while a column past the row's last cell reads as empty. With bounds 2, 2 and 5, column 2 begins
// at 2 and is 3 long.
QStringView GridRows::cell(size_t row, size_t column) const {
    const size_t first = firstBound_.at(row);
    const size_t cells = firstBound_.at(row + 1) - first;
    if (column >= cells) return {};
    const qsizetype begin = column == 0 ? 0 : bounds_[first + column - 1];
    return QStringView(texts_[row]).mid(begin, bounds_[first + column] - begin);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole)
        return rows_.cell(static_cast<size_t>(index.row()), static_cast<size_t>(index.column()))
            .toString();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(gridAlignment(alignment(index.column())));
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size()) return {};
    if (role == Qt::DisplayRole) return headers_[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(gridAlignment(alignment(section)));
    return {};
}

void GridModel::addColumn(const QString& header, int alignment) {
    const int column = columnCount();
    // Views must be told the new column's index before the header list grows.
    beginInsertColumns({}, column, column);
    headers_.append(header);
    alignments_.push_back(alignment);
    endInsertColumns();
}

void GridModel::setRows(GridRows rows) {
    // A reset makes views drop their selection and model indexes, which would otherwise refer to
    // the old rows.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

StringGrid::StringGrid(QWidget* parent) : Control<QTableView>(parent) {
    setModel(&model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    // Rows of one height: the view places any row without measuring the others.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
    // Texts padded to their field widths are cut at the cell edge, without an ellipsis.
    setTextElideMode(Qt::ElideNone);
}

void StringGrid::setFontFace(const QString& face, std::optional<int> points) {
    setFont(screenFont(face, points));
    // Measured after setFont(), so the row height follows the new font: a height of 15 gives rows
    // of 21 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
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

// The model's columns, askedWidths_ and wholeTexts_ grow together, because fitColumns() uses one
// index for all of them.
void StringGrid::addColumn(const QString& header, int width, int alignment) {
    model_.addColumn(header, alignment);
    askedWidths_.push_back(width);
    wholeTexts_.emplace_back();
    setColumnWidth(model_.columnCount() - 1, width);
    fitColumns();
}

// The column is then never fitted narrower than this text needs; an empty text lifts that demand.
void StringGrid::setColumnWholeText(int column, const QString& text) {
    if (column < 0 || column >= columnCount()) return;
    wholeTexts_[static_cast<size_t>(column)] = text;
    fitColumns();
}

int StringGrid::cellWidthFor(const QString& text) const {
    // A cell draws its text inside a margin on either side, and the grid line takes a pixel of
    // the cell at its right edge.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // Rounded up so the last character is not clipped: an advance of 40.3 with a margin of 3 and a
    // grid line gives 41 + 6 + 1 = 48.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + 2 * margin +
           (showGrid() ? 1 : 0);
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    Control<QTableView>::resizeEvent(event);
    fitColumns();
}

// Always starts from the widths asked for, not the current ones, so columns narrowed in a small
// window widen again with it.
void StringGrid::fitColumns() {
    const size_t columns = askedWidths_.size();
    if (columns == 0) return;
    // Room for the vertical scroll bar is kept whether it shows or not, so that filling the grid
    // never makes it scroll sideways; the last column takes what is left over.
    const int available = maximumViewportSize().width() -
                          style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    std::vector<int> least(columns);
    long asked = 0;
    for (size_t c = 0; c < columns; ++c) {
        least[c] = horizontalHeader()->minimumSectionSize();
        if (!wholeTexts_[c].isEmpty()) least[c] = std::max(least[c], cellWidthFor(wholeTexts_[c]));
        asked += std::max(askedWidths_[c], least[c]);
    }
    std::vector<int> widths(columns);
    if (asked <= available) {
        for (size_t c = 0; c < columns; ++c)
            widths[c] = std::max(askedWidths_[c], least[c]);
    } else {
        // Each column is narrowed by one factor, except those it would make narrower than they
        // must stay: these keep their least width and the others share what remains.
        std::vector<bool> atLeast(columns, false);
        double factor = 0;
        // Holding a column changes what the others share, so the factor is worked out again until
        // no more columns are held. Asked widths 200, 100 and 100 with least widths 30, 90 and 30
        // in 300 pixels: the factor 0.75 would make the second 75, so it is held at 90; the others
        // share 210 at 0.7 and become 140 and 70. Held columns are never released, so the loop
        // ends.
        for (bool changed = true; changed;) {
            changed = false;
            long held = 0;
            long shared = 0;
            for (size_t c = 0; c < columns; ++c) {
                if (atLeast[c])
                    held += least[c];
                else
                    shared += askedWidths_[c];
            }
            // When the held widths alone exceed the space the factor is 0, every column ends at
            // its least width and the grid is wider than its space.
            factor = shared > 0 ? std::max(0.0, static_cast<double>(available - held) /
                                                    static_cast<double>(shared))
                                : 0;
            for (size_t c = 0; c < columns; ++c)
                if (!atLeast[c] && askedWidths_[c] * factor < least[c]) {
                    atLeast[c] = true;
                    changed = true;
                }
        }
        // Rounding down keeps the shared columns from exceeding their space together.
        for (size_t c = 0; c < columns; ++c)
            widths[c] =
                atLeast[c] ? least[c] : static_cast<int>(std::floor(askedWidths_[c] * factor));
    }
    for (size_t c = 0; c < columns; ++c)
        setColumnWidth(static_cast<int>(c), widths[c]);
}

// A column out of range gives an empty text, through the check in headerData().
QString StringGrid::columnHeader(int column) const {
    return model_.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void StringGrid::setRows(const std::vector<QStringList>& rows) {
    GridRows built;
    built.reserve(rows.size());
    for (const QStringList& cells : rows) {
        for (const QString& cell : cells)
            built.addCell(cell);
        built.endRow();
    }
    setRows(std::move(built));
}

void StringGrid::setRows(GridRows rows) {
    model_.setRows(std::move(rows));
}

QString StringGrid::cell(int row, int column) const {
    // GridRows::cell() needs an existing row but copes with too large a column, so only the row
    // has an upper check.
    if (row < 0 || column < 0 || row >= rowCount()) return {};
    return model_.rows().cell(static_cast<size_t>(row), static_cast<size_t>(column)).toString();
}

}  // namespace cf::ui
