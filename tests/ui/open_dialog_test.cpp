/*
 * Checks how a filter string of pairs separated by bars is turned into Qt name filters, and how
 * the open dialog reports a choice or a cancellation. A testing::Session stands in for the user:
 * each execute() takes the next queued answer, and the session records the title and filters the
 * dialog was given.
 */
#include "ui/open_dialog.h"

#include <gtest/gtest.h>

#include "tests/ui/qt_printers.h"

#include <QWidget>

#include "ui/testing.h"

namespace cf::ui {
namespace {

TEST(OpenDialogTest, FilterPairsBecomeNameFiltersInBothCases) {
    // The text before the bar is kept whole, with its own brackets and full stop, and the patterns
    // after it are added in brackets, each followed by its upper-case form.
    EXPECT_EQ(nameFilters(QStringLiteral(
                  "Archivos de Imágenes(*.bmp;*.jpg;*.jpeg;*.gif).|*.bmp;*.jpg;*.jpeg;*.gif")),
              QStringList{QStringLiteral("Archivos de Imágenes(*.bmp;*.jpg;*.jpeg;*.gif). (*.bmp "
                                         "*.BMP *.jpg *.JPG *.jpeg *.JPEG *.gif *.GIF)")});
    // A pattern without letters is the same in both cases, so * appears once and not as "* *".
    EXPECT_EQ(nameFilters(QStringLiteral("Texto|*.txt|Todos|*")),
              (QStringList{QStringLiteral("Texto (*.txt *.TXT)"), QStringLiteral("Todos (*)")}));
    EXPECT_TRUE(nameFilters(QString()).isEmpty());
}

TEST(OpenDialogTest, SessionAnswersChooseOrCancel) {
    testing::Session session;
    QWidget owner;
    OpenDialog dialog(&owner);
    dialog.setTitle(QStringLiteral("BUSCAR EL CARTEL DE LA PELICULA"));
    dialog.setFilter(QStringLiteral("Imágenes|*.jpg"));
    session.answerNextOpenFile(QStringLiteral("/tmp/Casablanca.jpg"));
    session.answerNextOpenFile(std::nullopt);
    EXPECT_TRUE(dialog.execute());
    EXPECT_EQ(dialog.fileName(), QStringLiteral("/tmp/Casablanca.jpg"));
    EXPECT_FALSE(dialog.execute());
    // Cancelling clears the name left by the earlier choice.
    EXPECT_EQ(dialog.fileName(), QString());
    // Nothing queued: cancelled.
    EXPECT_FALSE(dialog.execute());
    ASSERT_EQ(session.openFileDialogs().size(), 3u);
    EXPECT_EQ(session.openFileDialogs()[0].title,
              QStringLiteral("BUSCAR EL CARTEL DE LA PELICULA"));
    EXPECT_EQ(session.openFileDialogs()[0].nameFilters,
              QStringList{QStringLiteral("Imágenes (*.jpg *.JPG)")});
}

}  // namespace
}  // namespace cf::ui
