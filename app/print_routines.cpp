#include "app/print_routines.h"

#include "engine/call_context.h"

namespace cf::app {
namespace {

constexpr int kTabColumns = 4;

void setPrinterFont(const QString& face, int size, bool bold) {
    ui::Printer& p = ui::printer();
    p.setFontName(face);
    p.setFontSize(size);
    p.setFontBold(bold);
}

}  // namespace

void PRINTTEXTO(const QString& text, const QString& face, int size, bool bold, double left,
                double top, double right, double bottom, int alignment) {
    CF_CALL_CONTEXT("PRINTTEXTO");
    setPrinterFont(face, size, bold);
    ui::printer().text(text, left, top, right, bottom, alignment);
    ui::printer().setFontBold(false);
}

QStringList memoLines(const QString& text, const ui::PrintFont& font, double widthMm) {
    QStringList lines;
    QString line;
    // The width of the line as the sum of its characters' widths: measuring the whole line
    // after every character would make long notes slow. Only a line that comes near the edge
    // by that sum is measured as it is drawn (pairs of letters may sit closer or wider).
    double summed = 0;
    const auto charWidth = [&](QChar c) { return ui::textWidthMm(QString(c), font); };
    const auto restart = [&](QString with) {
        line = std::move(with);
        summed = 0;
        for (const QChar c : line)
            summed += charWidth(c);
    };
    const auto fits = [&](const QString& candidate, double candidateSum) {
        constexpr double kNearEdgeMm = 2;
        return candidate.size() <= kMemoColumns && (candidateSum < widthMm - kNearEdgeMm ||
                                                    ui::textWidthMm(candidate, font) <= widthMm);
    };
    const auto append = [&](QChar c) {
        const double grownSum = summed + charWidth(c);
        QString grown = line + c;
        // Spaces count as columns only: at the end of a line they do not show.
        if (grown.size() <= kMemoColumns && (c == u' ' || fits(grown, grownSum))) {
            line = std::move(grown);
            summed = grownSum;
            return;
        }
        // The space where the line is full ends it and is not carried over.
        if (c == u' ') {
            lines.append(line);
            restart({});
            return;
        }
        const qsizetype space = line.lastIndexOf(u' ');
        if (space >= 0) {
            lines.append(line.left(space + 1));
            restart(line.mid(space + 1) + c);
        } else {
            lines.append(line);
            restart(QString(c));
        }
        // A word wider than a whole line is broken where it stops fitting.
        while (line.size() > 1 && !fits(line, summed)) {
            lines.append(line.left(line.size() - 1));
            restart(line.right(1));
        }
    };
    for (const QChar c : text) {
        if (c == u'\r') continue;
        if (c == u'\n') {
            lines.append(line);
            restart({});
        } else if (c == u'\t') {
            const qsizetype stop = (line.size() / kTabColumns + 1) * kTabColumns;
            if (stop > kMemoColumns) {
                lines.append(line);
                restart({});
            } else {
                restart(line + QString(stop - line.size(), u' '));
            }
        } else {
            append(c);
        }
    }
    if (!line.isEmpty()) lines.append(line);
    return lines;
}

void PRINTMEMO(const QString& text, const QString& face, int size, bool bold,
               const std::function<double()>& continuePage) {
    CF_CALL_CONTEXT("PRINTMEMO");
    setPrinterFont(face, size, bold);
    const ui::PrintFont font = ui::printer().font();
    double top = kMemoFirstTop + kMemoLineStep;
    for (const QString& line : memoLines(text, font, kMemoRight - kMemoLeft)) {
        if (top > kMemoLastTop) {
            top = continuePage();
            setPrinterFont(face, size, bold);
        }
        qsizetype lead = 0;
        while (lead < line.size() && line[lead] == u' ')
            ++lead;
        ui::printer().text(line.mid(lead), kMemoLeft, top, kMemoRight, top + kMemoClipHeight, 0);
        top += kMemoLineStep;
    }
    ui::printer().setFontBold(false);
}

}  // namespace cf::app
