// The application object: the program's title and icon, its forms, the message loop and the
// application-wide hint handler. There is one at a time; application() answers it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <optional>

#include <QFont>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

class QApplication;

namespace cf::ui {

class Form;
class SpanishTranslator;

class Application : public QObject {
    Q_OBJECT

public:
    // Makes the program's application object and the Qt application under it. Without a
    // display to show windows on it answers null and says why in whyNot; a display that is
    // named but cannot be opened ends the program with exit code 1 and a message on standard
    // error instead of the platform's abort.
    static std::unique_ptr<Application> create(int& argc, char** argv, QString* whyNot);
    // Whether the environment names a display (or a Qt platform) to show windows on.
    static bool displayNamed(QString* whyNot);

    // An application object over a Qt application that already exists (tests make their own).
    Application();
    ~Application() override;

    // The program's title: the name of the program for the platform (its task bar and desktop
    // entry) and the caption of a message box that has none. It is not given to Qt as the
    // display name, which some platforms append to every window caption: each caption is
    // exactly the text its window sets.
    void setTitle(const QString& title);
    QString title() const { return title_; }
    void setIcon(const QIcon& icon);
    QIcon icon() const { return icon_; }

    // Gets the object ready for its forms: Qt's own texts in Spanish under a Spanish locale,
    // the default font of windows and controls, and the hint tracking.
    void initialize();

    // Makes a form of class T, which the application keeps until it is itself destroyed; the
    // first form made is the main form.
    template <class T>
    T* createForm() {
        auto form = std::make_unique<T>();
        T* made = form.get();
        forms_.push_back(std::move(form));
        if (!mainForm_) mainForm_ = made;
        made->Create(this);
        return made;
    }
    Form* mainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until the main form has closed.
    void run();

    // The hint handler receives the long part of a hint when the pointer rests on a control
    // with a hint or a menu item is highlighted, and an empty text when there is no hint.
    void setOnHint(std::function<void(const QString&)> handler) { onHint_ = std::move(handler); }
    QString hint() const { return hint_; }
    // The current hint; the handler runs when it changes.
    void setHint(const QString& hint);

    // The visible form that was shown last, other than the one given.
    Form* activeForm(const Form* except) const;
    void formVisibilityChanged(Form* form, bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void trackPointerAt(QWidget* widget);

    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<SpanishTranslator> spanish_;
    std::optional<QFont> fontBefore_;
    QString title_;
    QIcon icon_;
    std::vector<std::unique_ptr<Form>> forms_;
    Form* mainForm_ = nullptr;
    std::function<void(const QString&)> onHint_;
    QString hint_;
    std::vector<QPointer<Form>> shown_;
    bool tracking_ = false;
};

// The current application object, or null.
Application* application();

}  // namespace cf::ui
