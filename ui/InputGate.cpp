#include "ui/InputGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

bool IsMouseEvent(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove: return true;
        default: return false;
    }
}

// Input that cannot wait for a handler to end: drag and drop runs a loop of its own, and
// the device follows touch and tablet points as they move. It is dropped instead.
bool CannotBeHeld(QEvent::Type type) {
    switch (type) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease: return true;
        default: return false;
    }
}

bool IsUserInput(QEvent::Type type) {
    if (IsMouseEvent(type) || CannotBeHeld(type)) return true;
    switch (type) {
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu: return true;
        default: return false;
    }
}

// How to carry out a held event later. A pointer event shares its point with the pointing
// device, which moves it on with later events, so mouse and wheel events are kept as their
// values and made anew at the moment they are carried out; any other event is copied. (The
// press that became a double click is made anew as a plain press: the widget then gets a
// press before the double click, which it takes as a press too.)
std::function<void(QObject*)> HeldDelivery(const QEvent& event) {
    if (IsMouseEvent(event.type())) {
        const auto& m = static_cast<const QMouseEvent&>(event);
        return [type = m.type(), local = m.position(), scene = m.scenePosition(), global = m.globalPosition(),
                button = m.button(), buttons = m.buttons(), modifiers = m.modifiers(), source = m.source(),
                device = QPointer<const QPointingDevice>(m.pointingDevice()),
                timestamp = m.timestamp()](QObject* receiver) {
            QMouseEvent again(type, local, scene, global, button, buttons, modifiers, source,
                              device ? device.data() : QPointingDevice::primaryPointingDevice());
            again.setTimestamp(timestamp);
            QCoreApplication::sendEvent(receiver, &again);
        };
    }
    if (event.type() == QEvent::Wheel) {
        const auto& w = static_cast<const QWheelEvent&>(event);
        return [local = w.position(), global = w.globalPosition(), pixels = w.pixelDelta(), angle = w.angleDelta(),
                buttons = w.buttons(), modifiers = w.modifiers(), phase = w.phase(), inverted = w.inverted(),
                source = w.source(), device = QPointer<const QPointingDevice>(w.pointingDevice()),
                timestamp = w.timestamp()](QObject* receiver) {
            QWheelEvent again(local, global, pixels, angle, buttons, modifiers, phase, inverted, source,
                              device ? device.data() : QPointingDevice::primaryPointingDevice());
            again.setTimestamp(timestamp);
            QCoreApplication::sendEvent(receiver, &again);
        };
    }
    std::shared_ptr<QEvent> copy(event.clone());
    return [copy](QObject* receiver) { QCoreApplication::sendEvent(receiver, copy.get()); };
}

// The top-level window-system window an object belongs to; null for a widget whose window
// was never shown (it cannot be aimed at).
QWindow* TopWindowOf(QObject* object) {
    if (object->isWindowType()) {
        auto* window = static_cast<QWindow*>(object);
        while (QWindow* parent = window->parent()) window = parent;
        return window;
    }
    if (object->isWidgetType()) return static_cast<QWidget*>(object)->window()->windowHandle();
    return nullptr;
}

enum class TInputUse { Drop, Hold };

// A queue run or wait in progress: the windows shown when it began, what becomes of input
// aimed at them, and which window-system closes of theirs pass.
struct TRun {
    std::vector<QPointer<QWindow>> covered;
    TInputUse use = TInputUse::Drop;
    TCloses closes = TCloses::Drop;
    QPointer<QWidget> closable;

    bool Covers(const QWindow* window) const {
        return std::any_of(covered.begin(), covered.end(),
                           [window](const QPointer<QWindow>& w) { return w == window; });
    }
    bool LetsCloseThrough(const QObject* widget) const {
        switch (closes) {
            case TCloses::All: return true;
            case TCloses::OfClosable: return closable && widget == closable;
            case TCloses::Drop: return false;
        }
        return false;
    }
};

// The window thread's application-wide input filter, a child of the application object.
// Runs nest strictly (each lives on the stack of the handler or wait that started it), so
// they form a stack: an event is dropped when any run that covers its window drops it,
// held when one holds it, and passes otherwise.
class TInputGate : public QObject {
public:
    // The gate of the window thread (made on first use); null on another thread or
    // without an application object.
    static TInputGate* Instance() {
        static QPointer<TInputGate> gate;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread()) return nullptr;
        if (!gate) gate = new TInputGate(app);
        return gate;
    }

    void Begin(TCloses closes, QWidget* closable) {
        TRun run;
        run.use = holds_ > 0 ? TInputUse::Hold : TInputUse::Drop;
        run.closes = closes;
        run.closable = closable;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (window->isVisible()) run.covered.emplace_back(window);
        }
        runs_.push_back(std::move(run));
    }
    void End() {
        if (!runs_.empty()) runs_.pop_back();
        ScheduleReplay();
    }
    void BeginHold() { ++holds_; }
    void EndHold() {
        if (holds_ > 0) --holds_;
        ScheduleReplay();
    }
    bool Running() const { return !runs_.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every event of the application passes here: with no run in progress and nothing
        // held, there is nothing to decide.
        if (runs_.empty() && held_.empty()) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::Hide && watched->isWindowType()) {
            Uncover(static_cast<QWindow*>(watched));
            return false;
        }
        if (type == QEvent::Close) {
            // At the window-system window every close goes on to its widget. Only there
            // does a close that the window system asked for arrive spontaneous: the
            // program's own closes do not, and always pass.
            if (!watched->isWidgetType() || !event->spontaneous()) return false;
        } else if (!IsUserInput(type)) {
            return false;
        }
        switch (Judge(watched, *event)) {
            case TVerdict::Pass: return false;
            case TVerdict::Drop: event->ignore(); return true;
            case TVerdict::Hold: break;
        }
        if (type == QEvent::ShortcutOverride) {
            // The key press itself is held; whether it is a shortcut is settled when it is
            // carried out.
            event->accept();
            return true;
        }
        held_.push_back({watched, TopWindowOf(watched), HeldDelivery(*event)});
        event->accept();
        ScheduleReplay();
        return true;
    }

private:
    explicit TInputGate(QCoreApplication* app) : QObject(app) { app->installEventFilter(this); }

    enum class TVerdict { Pass, Drop, Hold };

    TVerdict Judge(QObject* watched, const QEvent& event) const {
        const QWindow* window = TopWindowOf(watched);
        if (!window) return TVerdict::Pass;
        const bool close = event.type() == QEvent::Close;
        // A hidden window takes no input: what was aimed at it before it went (say, a
        // second click on a button that hid its window) is not carried out during a run.
        if (!close && !runs_.empty() && !window->isVisible()) return TVerdict::Drop;
        bool drop = false, hold = false;
        for (const TRun& run : runs_) {
            if (!run.Covers(window)) continue;
            if (close) drop = drop || !run.LetsCloseThrough(watched);
            else if (run.use == TInputUse::Drop || CannotBeHeld(event.type())) drop = true;
            else hold = true;
        }
        if (drop) return TVerdict::Drop;
        if (close) return TVerdict::Pass;
        if (hold) return TVerdict::Hold;
        // Input that follows held input for the same window waits behind it, so that
        // everything is carried out in the order given.
        if (!replaying_ && !CannotBeHeld(event.type()) && HeldFor(window)) return TVerdict::Hold;
        return TVerdict::Pass;
    }

    bool HeldFor(const QWindow* window) const {
        return std::any_of(held_.begin(), held_.end(), [window](const THeld& h) { return h.window == window; });
    }

    void Uncover(const QWindow* window) {
        for (TRun& run : runs_)
            run.covered.erase(std::remove(run.covered.begin(), run.covered.end(), window), run.covered.end());
    }

    // Posts the carrying out of held input once nothing holds it back any more.
    void ScheduleReplay() {
        if (held_.empty() || replayPosted_ || replaying_ || !runs_.empty() || holds_ > 0) return;
        replayPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Replay(); }, Qt::QueuedConnection);
    }

    // Carries out the held input in order, each event as it came (the window-system
    // window's events go through it to the widgets, as the window system's do). Input
    // for a window that has been hidden meanwhile is dropped: no window system delivers
    // to a hidden window. A handler that an event runs may hold new input; it is carried
    // out after the input held before it.
    void Replay() {
        replayPosted_ = false;
        if (replaying_ || !runs_.empty() || holds_ > 0) return;
        replaying_ = true;
        struct Done {
            bool& replaying;
            ~Done() { replaying = false; }
        } done{replaying_};
        while (!held_.empty() && runs_.empty() && holds_ == 0) {
            THeld next = std::move(held_.front());
            held_.pop_front();
            if (!next.receiver || !next.window || !next.window->isVisible()) continue;
            next.deliver(next.receiver);
        }
    }

    struct THeld {
        QPointer<QObject> receiver;
        QPointer<QWindow> window;
        std::function<void(QObject*)> deliver;
    };

    std::vector<TRun> runs_;  // outermost first
    int holds_ = 0;
    std::deque<THeld> held_;
    bool replaying_ = false;
    bool replayPosted_ = false;
};

}  // namespace

TInputRun::TInputRun(TCloses closes, QWidget* closable) {
    if (TInputGate* gate = TInputGate::Instance()) {
        gate->Begin(closes, closable);
        active_ = true;
    }
}

TInputRun::~TInputRun() {
    if (!active_) return;
    if (TInputGate* gate = TInputGate::Instance()) gate->End();
}

THoldInput::THoldInput() {
    if (TInputGate* gate = TInputGate::Instance()) {
        gate->BeginHold();
        active_ = true;
    }
}

THoldInput::~THoldInput() {
    if (!active_) return;
    if (TInputGate* gate = TInputGate::Instance()) gate->EndHold();
}

bool InputRunActive() {
    TInputGate* gate = TInputGate::Instance();
    return gate && gate->Running();
}
