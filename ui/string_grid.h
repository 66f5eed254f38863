// A grid of texts under a row of column headings. It only displays: cells cannot be edited.
// The grid is a view over rows kept compactly (one text per row and the boundaries of its
// cells), so that a grid of a hundred thousand rows fills quickly and scrolls at once: only
// the rows on screen are ever laid out.
#pragma once

#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>
#include <QStringView>
#include <QTableView>

#include "ui/control.h"

namespace cf::ui {

// Rows built for a grid: cells are appended one after the other, each row ended by endRow().
class GridRows {
public:
    void reserve(size_t rows) {
        texts_.reserve(rows);
        firstBound_.reserve(rows + 1);
    }
    void addCell(QStringView cell);
    void endRow();
    size_t size() const { return texts_.size(); }
    bool empty() const { return texts_.empty(); }
    // An empty text for a cell that the row does not have.
    QStringView cell(size_t row, size_t column) const;

private:
    std::vector<QString> texts_;
    // Where each cell ends in its row's text, row after row; a row's bounds start at
    // firstBound_[row] and end where the next row's start.
    std::vector<uint16_t> bounds_;
    std::vector<uint32_t> firstBound_{0};
    QString pending_;
};

class GridModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void addColumn(const QString& header, int alignment);
    int alignment(int column) const { return alignments_.at(static_cast<size_t>(column)); }
    void setRows(GridRows rows);
    const GridRows& rows() const { return rows_; }

private:
    QStringList headers_;
    std::vector<int> alignments_;
    GridRows rows_;
};

class StringGrid : public Control<QTableView> {
    Q_OBJECT

public:
    explicit StringGrid(QWidget* parent);

    void setFontFace(const QString& face, std::optional<int> points);
    void setHeaderBold(bool bold);
    // Selecting a cell selects its whole row.
    void setRowSelect(bool on);
    // The grid has no footer rows; the flag is kept for the callers that set it.
    void setFooter(bool on) { footer_ = on; }
    bool footer() const { return footer_; }
    // Space left over at the right goes to the last column.
    void setAutoExpandColumns(bool on);

    // alignment: 0 left, 1 right, 2 centred. The width is the column's width as long as the
    // columns fit the grid's client width; columns that would not fit are all made narrower in
    // proportion to their widths, so that the grid never starts scrolling sideways. Dragging a
    // heading's edge widens or narrows its column.
    void addColumn(const QString& header, int width, int alignment);
    // A column is never made narrower than a cell needs to show this text whole.
    void setColumnWholeText(int column, const QString& text);
    // The width a cell needs to show the text whole, in the grid's font and style.
    int cellWidthFor(const QString& text) const;
    int columnAlignment(int column) const { return model_.alignment(column); }
    QString columnHeader(int column) const;
    int rowCount() const { return model_.rowCount(); }
    int columnCount() const { return model_.columnCount(); }
    // Replaces every row; a row with fewer cells than columns leaves the rest empty.
    void setRows(const std::vector<QStringList>& rows);
    void setRows(GridRows rows);
    QString cell(int row, int column) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();

    GridModel model_;
    bool footer_ = false;
    std::vector<int> askedWidths_;
    std::vector<QString> wholeTexts_;
};

}  // namespace cf::ui
