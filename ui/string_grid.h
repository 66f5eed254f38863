// A grid of texts under a row of column headings. It only displays: cells cannot be edited.
#pragma once

#include <optional>
#include <vector>

#include <QStringList>
#include <QTableWidget>

#include "ui/control.h"

namespace cf::ui {

class StringGrid : public Control<QTableWidget> {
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
    // Space left over at the right is shared among the columns.
    void setAutoExpandColumns(bool on);

    // alignment: 0 left, 1 right, 2 centred.
    void addColumn(const QString& header, int width, int alignment);
    int columnAlignment(int column) const;
    // Replaces every row; a row with fewer cells than columns leaves the rest empty.
    void setRows(const std::vector<QStringList>& rows);
    QString cell(int row, int column) const;

private:
    std::vector<int> alignments_;
    bool footer_ = false;
};

}  // namespace cf::ui
