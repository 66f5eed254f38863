/*
 * Gathers the words that a widget tree can show and finds those that Qt left untranslated. The
 * collecting functions walk widgets, actions, menus and item models and pass each text through one
 * normalising step into a list. Meanwhile a translator installed over the others notes each text
 * that Qt asks for and the Spanish answer it got. Finally the noted sources are turned into
 * patterns and matched against the collected texts. The recorder has to be installed before the
 * windows ask for their texts, because it knows nothing of earlier requests.
 */
#include "tests/ui/shown_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include "ui/translations.h"

namespace cf::ui::test {
namespace {

// Texts are kept in their readable form, the same one that shownPattern gives the sources, so the
// two can be compared. Those with nothing left to read are dropped.
void add(QStringList& texts, const QString& text) {
    const QString shown = readable(text);
    if (!shown.isEmpty()) texts.append(shown);
}

// Follows submenus to their full depth. QAction derives its icon text and tool tip from its text
// when they are not set, so repeats are normal here; shownTexts removes them.
void addActions(QStringList& texts, const QList<QAction*>& actions) {
    for (const QAction* action : actions) {
        add(texts, action->text());
        add(texts, action->iconText());
        add(texts, action->toolTip());
        add(texts, action->statusTip());
        add(texts, action->whatsThis());
        if (action->menu()) {
            add(texts, action->menu()->title());
            addActions(texts, action->menu()->actions());
        }
    }
}

void addModel(QStringList& texts, const QAbstractItemModel* model, const QModelIndex& parent,
              int depth) {
    if (!model) return;
    for (int column = 0; column < model->columnCount(parent); ++column) {
        add(texts, model->headerData(column, Qt::Horizontal).toString());
        add(texts, model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString());
    }
    const int rows = model->rowCount(parent);
    // Stops at 500 rows under each parent, which bounds the time spent on large models.
    for (int row = 0; row < rows && row < 500; ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            add(texts, index.data(Qt::DisplayRole).toString());
            add(texts, index.data(Qt::ToolTipRole).toString());
            // Children are looked up under column 0, where tree models hang them by convention. A
            // call with depth 1 covers the top rows and their children, which are read with depth
            // 0 and go no further.
            if (depth > 0 && column == 0) addModel(texts, model, index, depth - 1);
        }
    }
}

// Takes ownership of the menu: createStandardContextMenu hands a new one to its caller. Null is
// accepted and adds nothing.
void addContextMenu(QStringList& texts, QMenu* menu) {
    if (!menu) return;
    addActions(texts, menu->actions());
    delete menu;
}

// The menu that the widget opens on a right click, while it is open.
void addOwnContextMenu(QStringList& texts, QWidget* widget) {
    // The menu runs its own event loop inside sendEvent below, so the timer has to be started
    // first and fires within that loop, when the menu is open. If no menu opens, the timer is
    // destroyed on return before it can fire, and its captured references are not used.
    QTimer open;
    open.setSingleShot(true);
    QObject::connect(&open, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            addActions(texts, menu->actions());
            // Closing the menu ends its event loop; without this, sendEvent would not return.
            menu->close();
        }
    });
    open.start(0);
    const QPoint middle = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, middle, widget->mapToGlobal(middle));
    QCoreApplication::sendEvent(widget, &event);
}

// The casts are separate tests and not a chain, since the common texts above them apply to each
// kind of widget. Parts such as the line edit within a spin box are widgets of their own and get
// their own call from shownTexts.
void addWidget(QStringList& texts, QWidget* widget) {
    if (widget->isWindow()) add(texts, widget->windowTitle());
    add(texts, widget->toolTip());
    add(texts, widget->statusTip());
    add(texts, widget->whatsThis());
    add(texts, widget->accessibleName());
    add(texts, widget->accessibleDescription());
    addActions(texts, widget->actions());
    if (auto* label = qobject_cast<QLabel*>(widget)) add(texts, label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(texts, button->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget)) add(texts, group->title());
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        add(texts, edit->placeholderText());
        addContextMenu(texts, edit->createStandardContextMenu());
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        add(texts, edit->placeholderText());
        addContextMenu(texts, edit->createStandardContextMenu());
    }
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) {
        add(texts, edit->placeholderText());
        addContextMenu(texts, edit->createStandardContextMenu());
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        add(texts, spin->specialValueText());
        addOwnContextMenu(texts, spin);
    }
    if (qobject_cast<QScrollBar*>(widget)) addOwnContextMenu(texts, widget);
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        add(texts, combo->placeholderText());
        for (int i = 0; i < combo->count(); ++i)
            add(texts, combo->itemText(i));
    }
    // The tabs of a QTabWidget are covered here as well, because its tab bar is one of its
    // descendants.
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            add(texts, tabs->tabText(i));
            add(texts, tabs->tabToolTip(i));
        }
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        addModel(texts, view->model(), view->rootIndex(), 1);
    if (auto* menu = qobject_cast<QMenu*>(widget)) add(texts, menu->title());
}

// A source text as a pattern of what Qt shows: its place markers (%1, %n, %L1) stand for any
// text. None for a source without a letter outside its markers, which tells nothing.
std::optional<QRegularExpression> shownPattern(const QString& source) {
    static const QRegularExpression marker(QStringLiteral("%L?[0-9n]+"));
    const QString text = readable(source);
    QString pattern;
    qsizetype last = 0;
    bool letters = false;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString literal = text.mid(last, match.capturedStart() - last);
        letters = letters ||
                  std::any_of(literal.begin(), literal.end(), [](QChar c) { return c.isLetter(); });
        pattern += QRegularExpression::escape(literal) + QStringLiteral(".*");
        last = match.capturedEnd();
    }
    const QString rest = text.mid(last);
    letters =
        letters || std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetter(); });
    // A source such as "%1 %" would match almost anything that ends in a percent sign and would
    // report texts that have nothing to do with it.
    if (!letters) return std::nullopt;
    pattern += QRegularExpression::escape(rest);
    // Anchored to the whole text, so "Open" does not match "Open file".
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

}  // namespace

QString readable(const QString& text) {
    // Keeps what stands before the first tab: "&Copy" followed by a tab and "Ctrl+C" ends as
    // "Copy".
    QString shown = text.section(u'\t', 0, 0);
    QString plain;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A single ampersand is dropped, and a doubled one stands for a real one: "Save && E&xit"
        // becomes "Save & Exit".
        if (shown[i] == u'&') {
            if (i + 1 < shown.size() && shown[i + 1] == u'&') {
                plain += u'&';
                ++i;
            }
            continue;
        }
        plain += shown[i];
    }
    return plain.trimmed();
}

TranslationRecorder::TranslationRecorder() {
    // Qt asks the translator installed last first, which puts this one ahead of those already
    // there.
    QCoreApplication::installTranslator(this);
}

TranslationRecorder::~TranslationRecorder() {
    // Done while the members that translate() writes to still exist.
    QCoreApplication::removeTranslator(this);
}

// Returns a null string when there is no Spanish answer, and Qt then goes on to the next
// translator.
QString TranslationRecorder::translate(const char* context, const char* sourceText,
                                       const char* disambiguation, int n) const {
    const SpanishTranslator* spanish = spanishTranslator();
    QString answer;
    // The flag stops a loop if the Spanish translator itself causes a translation request that
    // comes back here. Such an inner request is noted without an answer.
    if (spanish && !inside_) {
        inside_ = true;
        answer = spanish->translate(context, sourceText, disambiguation, n);
        inside_ = false;
    }
    const std::string where = context ? context : "";
    const QString source = QString::fromUtf8(sourceText);
    // Requests that differ only in disambiguation or number share one entry. The first answer that
    // is not empty stays, so a later request without one does not turn a covered text into an
    // uncovered one.
    auto& asked = asked_[{where, source}];
    asked.context = where;
    asked.source = source;
    if (asked.answer.isEmpty()) asked.answer = answer;
    return answer;
}

int TranslationRecorder::answeredIn(const std::string& context) const {
    int answered = 0;
    for (const auto& [key, asked] : asked_)
        answered += asked.context == context && !asked.answer.isEmpty();
    return answered;
}

// Compares each noted source with each text shown. With "Cancel" answered as "Cancelar", a shown
// "Cancel" is reported, while "Cancelar" does not match the source's pattern.
QStringList TranslationRecorder::english(const QStringList& shown) const {
    QStringList found;
    for (const auto& [key, asked] : asked_) {
        const auto pattern = shownPattern(asked.source);
        if (!pattern) continue;
        for (const QString& text : shown) {
            if (!pattern->match(text).hasMatch()) continue;
            // Shown as Spanish: the answer itself, when it happens to read as the source.
            if (!asked.answer.isEmpty() && shownPattern(asked.answer) &&
                shownPattern(asked.answer)->match(text).hasMatch())
                continue;
            found.append(QStringLiteral("\"%1\" (%2: \"%3\")")
                             .arg(text, QString::fromStdString(asked.context), asked.source));
        }
    }
    found.removeDuplicates();
    return found;
}

QStringList shownTexts(QWidget* root) {
    QStringList texts;
    // findChildren gives the descendants without the root, so the root is added by itself.
    addWidget(texts, root);
    for (QWidget* widget : root->findChildren<QWidget*>())
        addWidget(texts, widget);
    // Also reaches actions that belong to an object of the window without having been added to a
    // widget.
    for (QAction* action : root->findChildren<QAction*>())
        addActions(texts, {action});
    texts.removeDuplicates();
    return texts;
}

}  // namespace cf::ui::test
