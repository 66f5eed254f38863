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
    const auto fits = [&](const QString& candidate) {
        return candidate.size() <= kMemoColumns && ui::textWidthMm(candidate, font) <= widthMm;
    };
    const auto append = [&](QChar c) {
        QString grown = line + c;
        // Spaces count as columns only: at the end of a line they do not show.
        if (grown.size() <= kMemoColumns && (c == u' ' || fits(grown))) {
            line = std::move(grown);
            return;
        }
        // The space where the line is full ends it and is not carried over.
        if (c == u' ') {
            lines.append(line);
            line.clear();
            return;
        }
        const qsizetype space = line.lastIndexOf(u' ');
        if (space >= 0) {
            lines.append(line.left(space + 1));
            line = line.mid(space + 1) + c;
        } else {
            lines.append(line);
            line = c;
        }
        // A word wider than a whole line is broken where it stops fitting.
        while (line.size() > 1 && !fits(line)) {
            lines.append(line.left(line.size() - 1));
            line = line.right(1);
        }
    };
    for (const QChar c : text) {
        if (c == u'\r') continue;
        if (c == u'\n') {
            lines.append(line);
            line.clear();
        } else if (c == u'\t') {
            const qsizetype stop = (line.size() / kTabColumns + 1) * kTabColumns;
            if (stop > kMemoColumns) {
                lines.append(line);
                line.clear();
            } else {
                line.append(QString(stop - line.size(), u' '));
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
