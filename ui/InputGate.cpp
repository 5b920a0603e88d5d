#include "ui/InputGate.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// A button going down (a double click is the second press of one).
bool IsPress(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::NonClientAreaMouseButtonPress || type == QEvent::NonClientAreaMouseButtonDblClick;
}

bool IsRelease(QEvent::Type type) {
    return type == QEvent::MouseButtonRelease || type == QEvent::NonClientAreaMouseButtonRelease;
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

// Clicks and keys: what carries out a control's action (a button clicks on its release,
// or on a key).
bool ActsOnAControl(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return true;
        default: return false;
    }
}

// Clicks, keys, wheel turns and text: what a disabled control ignores.
bool AimsAtAControl(QEvent::Type type) {
    switch (type) {
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu: return true;
        default: return IsPress(type);
    }
}

using TDeliver = std::function<void(QObject*)>;

// How to carry out a held event later. A pointer event shares its point with the pointing
// device, which moves it on with later events, so mouse and wheel events are kept as their
// values and made anew at the moment they are carried out; any other event is copied. (The
// press that became a double click is made anew as a plain press: the widget then gets a
// press before the double click, which it takes as a press too.)
TDeliver HeldDelivery(const QEvent& event) {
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

// The top-level widget a window-system window shows (null when it shows none).
QWidget* TopWidgetOf(const QWindow* window) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget;
    return nullptr;
}

// The control that a click, wheel turn, key or text is aimed at: the one under the
// pointer, or the one with its window's focus.
QWidget* TargetOf(QObject* watched, const QEvent& event) {
    if (watched->isWidgetType()) return static_cast<QWidget*>(watched);
    QWidget* top = TopWidgetOf(static_cast<QWindow*>(watched));
    if (!top) return nullptr;
    std::optional<QPointF> at;
    if (IsMouseEvent(event.type())) at = static_cast<const QMouseEvent&>(event).position();
    else if (event.type() == QEvent::Wheel) at = static_cast<const QWheelEvent&>(event).position();
    QWidget* target = at ? top->childAt(at->toPoint()) : top->focusWidget();
    return target ? target : top;
}

// Whether a modal window keeps the toolkit from giving this window its input.
bool Blocked(QWindow* window) {
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || modal == window || modal->isAncestorOf(window, QWindow::IncludeTransients)) return false;
    if (modal->modality() == Qt::ApplicationModal) return true;
    // A window-modal window blocks the windows it belongs to.
    for (QWindow* m = modal; m; m = m->parent() ? m->parent() : m->transientParent())
        if (m == window) return true;
    return false;
}

bool Lists(const std::vector<QPointer<QWindow>>& windows, const QWindow* window) {
    return std::any_of(windows.begin(), windows.end(), [window](const QPointer<QWindow>& w) { return w == window; });
}

// The windows shown now.
std::vector<QPointer<QWindow>> ShownWindows() {
    std::vector<QPointer<QWindow>> shown;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible()) shown.emplace_back(window);
    }
    return shown;
}

enum class TVerdict { Pass, Drop, Hold };

// A queue run or wait in progress: the windows shown when it began, and which window-system
// closes of theirs pass.
struct TRun {
    std::vector<QPointer<QWindow>> covered;
    TCloses closes = TCloses::Drop;
    QPointer<QWidget> closable;

    bool LetsCloseThrough(const QObject* widget) const {
        switch (closes) {
            case TCloses::All: return true;
            case TCloses::OfClosable: return closable && widget == closable;
            case TCloses::Drop: return false;
        }
        return false;
    }
};

// Input held back, to be carried out later to the window it was aimed at.
struct THeld {
    QPointer<QObject> receiver;  // what it came to (the window-system window, as a rule)
    QPointer<QWindow> window;    // the top-level window it is aimed at
    QPointer<QWidget> top;       // for text: the window's widget, whose focus takes it
    bool toFocus = false;        // input-method text: to the control with the focus then
    QEvent::Type type = QEvent::None;
    Qt::MouseButton button = Qt::NoButton;
    TDeliver deliver;
    // The event loop it was held in: it is carried out from that loop or an outer one, once
    // the handler that let the queue run has returned to it (a box the handler opened
    // meanwhile may have closed while the handler still runs).
    int loopLevel = 0;
};

// The mouse buttons of one window that are down: a press that got through (it is kept, to
// be carried out again as part of a held click) or one that is held.
struct TPointer {
    enum class TFate { Passed, Held };
    struct TPress {
        TFate fate;
        TDeliver again;
    };
    QPointer<QWindow> window;
    std::map<int, TPress> down;
};

// The window thread's application-wide input filter, a child of the application object.
// Runs and drop scopes nest strictly (each lives on the stack of the handler or wait that
// started it).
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
        run.covered = ShownWindows();
        run.closes = closes;
        run.closable = closable;
        runs_.push_back(std::move(run));
        // Held input still waiting for a window whose input this run drops goes with the
        // input that the run finds waiting in the queue: it came before the run, as that did.
        DropHeldWhere([this](const THeld& h) { return Lists(runs_.back().covered, h.window) && DropsFor(h.window); });
    }
    void End() {
        if (!runs_.empty()) runs_.pop_back();
        ScheduleReplay();
    }
    void BeginDrop() { drops_.push_back(ShownWindows()); }
    void EndDrop() {
        if (!drops_.empty()) drops_.pop_back();
    }
    bool Running() const { return !runs_.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A click or key that this filter hands on itself (DeliverToControl): it goes its
        // usual way from here.
        if (!acting_.empty() && acting_.back().event == event) return false;
        const QEvent::Type type = event->type();
        const bool atWindow = watched->isWindowType();
        // Every event of the application passes here: with no run in progress and nothing
        // held, there is nothing to decide but where the mouse buttons go down and up, and
        // which control a click or key acts on.
        if (runs_.empty() && held_.empty() && !(atWindow && ActsOnAControl(type))) return false;
        if (atWindow && type == QEvent::Hide) {
            // A hidden window is no longer covered; a hidden modal window no longer blocks.
            Uncover(static_cast<QWindow*>(watched));
            ScheduleReplay();
            return false;
        }
        if (type == QEvent::Close) return DropsClose(watched, *event);
        if (!IsUserInput(type)) return false;
        QWindow* window = TopWindowOf(watched);
        if (!window) return false;

        TVerdict verdict = PartOfDelivery() ? TVerdict::Pass : Judge(watched, window, *event);
        if (atWindow && IsMouseEvent(type)) verdict = Follow(window, *event, verdict);
        switch (verdict) {
            case TVerdict::Pass: return atWindow && ActsOnAControl(type) && DeliverToControl(watched, event);
            case TVerdict::Drop: event->ignore(); return true;
            case TVerdict::Hold: break;
        }
        if (type == QEvent::ShortcutOverride) {
            // The key press itself is held; whether it is a shortcut is settled when it is
            // carried out.
            event->accept();
            return true;
        }
        THeld held;
        held.window = window;
        held.type = type;
        if (IsMouseEvent(type)) held.button = static_cast<const QMouseEvent*>(event)->button();
        if (type == QEvent::InputMethod) {
            held.toFocus = true;
            held.top = watched->isWidgetType() ? static_cast<QWidget*>(watched)->window() : TopWidgetOf(window);
        } else {
            held.receiver = watched;
        }
        held.deliver = HeldDelivery(*event);
        held.loopLevel = LoopLevel();
        held_.push_back(std::move(held));
        event->accept();
        ScheduleReplay();
        return true;
    }

private:
    explicit TInputGate(QCoreApplication* app) : QObject(app) { app->installEventFilter(this); }

    // At the window-system window every close goes on to its widget. Only there does a
    // close that the window system asked for arrive spontaneous: the program's own closes
    // do not, and always pass. A run decides about the window system's closes of the
    // windows it covers.
    bool DropsClose(QObject* watched, QEvent& event) const {
        if (!watched->isWidgetType() || !event.spontaneous()) return false;
        const QWindow* window = TopWindowOf(watched);
        if (!window) return false;
        for (const TRun& run : runs_) {
            if (Lists(run.covered, window) && !run.LetsCloseThrough(watched)) {
                event.ignore();
                return true;
            }
        }
        return false;
    }

    TVerdict Judge(QObject* watched, QWindow* window, const QEvent& event) const {
        const QEvent::Type type = event.type();
        // A hidden window takes no input: what was aimed at it before it went (say, a
        // second click on a button that hid its window) is not carried out during a run.
        if (!runs_.empty() && !window->isVisible()) return TVerdict::Drop;
        const bool covered = CoveredByRun(window);
        if (covered && (CannotBeHeld(type) || DropsFor(window))) return TVerdict::Drop;
        // A second click on a control whose handler is still running (it lets the queue
        // run, or waits for a box it opened) would repeat the action the user is already
        // in, whether it is carried out now or afterwards. New input comes to the window
        // first; what its window hands on to a control is that input on its way.
        if (watched->isWindowType() && IsPress(type) && Acting(TargetOf(watched, event))) return TVerdict::Drop;
        // Input that follows held input for the same window waits behind it, so that
        // everything is carried out in the order given.
        if (!covered && (CannotBeHeld(type) || !HeldFor(window))) return TVerdict::Pass;
        // It is held, unless it is a click or key that its control would not take now.
        if (AimsAtAControl(type)) {
            const QWidget* target = TargetOf(watched, event);
            if (target && !target->isEnabled()) return TVerdict::Drop;
        }
        return TVerdict::Hold;
    }

    // Hands a click or key that comes to a window on to its control now, noting the control
    // as acting until the delivery returns: its handler runs meanwhile.
    bool DeliverToControl(QObject* watched, QEvent* event) {
        QWidget* control = TargetOf(watched, *event);
        if (!control) return false;
        acting_.push_back({control, event});
        const struct Done {
            std::vector<TActing>& acting;
            ~Done() { acting.pop_back(); }
        } done{acting_};
        QCoreApplication::instance()->notify(watched, event);
        return true;
    }

    bool Acting(const QWidget* control) const {
        return control && std::any_of(acting_.begin(), acting_.end(),
                                      [control](const TActing& a) { return a.control == control; });
    }

    // Follows the mouse buttons of a window-system window; returns what becomes of the event.
    // A release goes the way of its press: held behind a held press; after a press that got
    // through, it is carried out now, or the press is let go at once without a click (and,
    // where the release is to be held, the whole click is held: the press again, then the
    // release).
    TVerdict Follow(QWindow* window, const QEvent& event, TVerdict verdict) {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        const int button = mouse.button();
        if (IsPress(event.type())) {
            TPointer& pointer = PointerOf(window);
            if (verdict == TVerdict::Drop) pointer.down.erase(button);
            else
                pointer.down[button] = {verdict == TVerdict::Pass ? TPointer::TFate::Passed : TPointer::TFate::Held,
                                        verdict == TVerdict::Pass ? HeldDelivery(event) : TDeliver()};
            return verdict;
        }
        if (!IsRelease(event.type())) return verdict;
        TPointer* pointer = FindPointer(window);
        if (!pointer) return verdict;
        const auto press = pointer->down.find(button);
        if (press == pointer->down.end()) return verdict;
        TPointer::TPress down = std::move(press->second);
        pointer->down.erase(press);
        if (down.fate == TPointer::TFate::Held) return window->isVisible() ? TVerdict::Hold : TVerdict::Drop;
        if (verdict == TVerdict::Pass) return TVerdict::Pass;
        LetGo(window, mouse.button(), mouse.buttons(), mouse.modifiers());
        // The release itself is held next, behind its press made anew.
        if (verdict == TVerdict::Hold && down.again)
            held_.push_back(
                {window, window, nullptr, false, QEvent::MouseButtonPress, mouse.button(), down.again, LoopLevel()});
        return verdict;
    }

    // Lets a pressed button of a window go without a click: a release far outside every
    // control, so that the pressed control comes up and the pointer is no longer its.
    void LetGo(QWindow* window, Qt::MouseButton button, Qt::MouseButtons stillDown, Qt::KeyboardModifiers modifiers) {
        const QPointF far(-1e6, -1e6);
        QMouseEvent release(QEvent::MouseButtonRelease, far, far, far, button, stillDown, modifiers,
                            QPointingDevice::primaryPointingDevice());
        const TDelivering delivering(*this);
        QCoreApplication::sendEvent(window, &release);
    }

    TPointer* FindPointer(const QWindow* window) {
        pointers_.erase(std::remove_if(pointers_.begin(), pointers_.end(), [](const TPointer& p) { return !p.window; }),
                        pointers_.end());
        for (TPointer& pointer : pointers_)
            if (pointer.window == window) return &pointer;
        return nullptr;
    }
    TPointer& PointerOf(QWindow* window) {
        if (TPointer* pointer = FindPointer(window)) return *pointer;
        pointers_.push_back({window, {}});
        return pointers_.back();
    }

    bool CoveredByRun(const QWindow* window) const {
        return std::any_of(runs_.begin(), runs_.end(),
                           [window](const TRun& run) { return Lists(run.covered, window); });
    }
    bool DropsFor(const QWindow* window) const {
        return std::any_of(drops_.begin(), drops_.end(),
                           [window](const std::vector<QPointer<QWindow>>& covered) { return Lists(covered, window); });
    }
    bool HeldFor(const QWindow* window) const {
        return std::any_of(held_.begin(), held_.end(), [window](const THeld& h) { return h.window == window; });
    }

    void Uncover(const QWindow* window) {
        for (TRun& run : runs_)
            run.covered.erase(std::remove(run.covered.begin(), run.covered.end(), window), run.covered.end());
    }

    // Drops held input, keeping the buttons that are down right: a dropped press no longer
    // waits for its release, and a dropped release lets its pressed button go.
    void DropHeldWhere(const std::function<bool(const THeld&)>& drop) {
        std::vector<THeld> dropped;
        for (auto it = held_.begin(); it != held_.end();) {
            if (drop(*it)) {
                dropped.push_back(std::move(*it));
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
        for (const THeld& gone : dropped) {
            if (!gone.window || !IsMouseEvent(gone.type)) continue;
            TPointer* pointer = FindPointer(gone.window);
            if (!pointer) continue;
            const auto press = pointer->down.find(gone.button);
            if (press == pointer->down.end()) continue;
            if (IsPress(gone.type) && press->second.fate == TPointer::TFate::Held) {
                pointer->down.erase(press);
            } else if (IsRelease(gone.type) && press->second.fate == TPointer::TFate::Passed) {
                pointer->down.erase(press);
                LetGo(gone.window, gone.button, Qt::NoButton, Qt::NoModifier);
            }
        }
    }

    // The delivery of held input in progress: what comes to the windows in the same loop
    // and outside any run started since is that input on its way to its control (a window
    // hands it on, a key press asks for shortcuts), not new input.
    struct TDelivery {
        int loopLevel;
        size_t runs;
    };
    class TDelivering {
    public:
        explicit TDelivering(TInputGate& gate) : gate_(gate) {
            gate_.deliveries_.push_back({LoopLevel(), gate_.runs_.size()});
        }
        ~TDelivering() { gate_.deliveries_.pop_back(); }
        TDelivering(const TDelivering&) = delete;
        TDelivering& operator=(const TDelivering&) = delete;

    private:
        TInputGate& gate_;
    };
    bool PartOfDelivery() const {
        return !deliveries_.empty() && deliveries_.back().loopLevel == LoopLevel() &&
               deliveries_.back().runs == runs_.size();
    }
    static int LoopLevel() { return QThread::currentThread()->loopLevel(); }

    // Posts the carrying out of held input (it looks for what can be carried out then).
    void ScheduleReplay() {
        if (held_.empty() || replayPosted_) return;
        replayPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Replay(); }, Qt::QueuedConnection);
    }

    // Carries out the held input that nothing holds back any more, each event as it came
    // (the window-system window's events go through it to its controls, as the window
    // system's do), in the order given for each window. A window is held back while a run
    // covers it, a modal window blocks it or the loop it was held in has not been returned
    // to, and its later input waits behind (a window's hiding schedules the next look, as
    // a run's end does). Input for a window that has been hidden meanwhile is dropped: no
    // window system delivers to a hidden window. An event carried out may open a window and
    // run its loop here (a modal list, say): held input is then carried out from that loop
    // as well, its own first, so none waits behind a window that its own delivery opened.
    void Replay() {
        replayPosted_ = false;
        while (std::optional<THeld> next = TakeNext()) {
            QObject* receiver = next->receiver;
            if (next->toFocus) {
                QWidget* focus = next->top->focusWidget();
                if (!focus) focus = next->top;
                if (!focus->isEnabled() || !focus->testAttribute(Qt::WA_InputMethodEnabled)) continue;
                receiver = focus;
            }
            const TDelivering delivering(*this);
            next->deliver(receiver);
        }
    }

    std::optional<THeld> TakeNext() {
        const int level = LoopLevel();
        std::vector<const QWindow*> waiting;
        for (auto it = held_.begin(); it != held_.end();) {
            const QWindow* window = it->window;
            const bool gone = !window || !window->isVisible() || (it->toFocus ? !it->top : !it->receiver);
            if (gone) {
                const THeld* target = &*it;
                DropHeldWhere([target](const THeld& h) { return &h == target; });
                it = held_.begin();
                waiting.clear();
                continue;
            }
            if (std::find(waiting.begin(), waiting.end(), window) != waiting.end()) {
                ++it;
                continue;
            }
            if (level > it->loopLevel || CoveredByRun(window) || Blocked(it->window)) {
                waiting.push_back(window);
                ++it;
                continue;
            }
            THeld next = std::move(*it);
            held_.erase(it);
            return next;
        }
        return std::nullopt;
    }

    // The controls whose click or key is being delivered (their handlers run), with that
    // event, outermost first.
    struct TActing {
        QPointer<QWidget> control;
        const QEvent* event;
    };
    std::vector<TActing> acting_;
    std::vector<TRun> runs_;                             // outermost first
    std::vector<std::vector<QPointer<QWindow>>> drops_;  // each TDropInput's windows, outermost first
    std::deque<THeld> held_;
    std::vector<TPointer> pointers_;
    std::vector<TDelivery> deliveries_;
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

TDropInput::TDropInput() {
    if (TInputGate* gate = TInputGate::Instance()) {
        gate->BeginDrop();
        active_ = true;
    }
}

TDropInput::~TDropInput() {
    if (!active_) return;
    if (TInputGate* gate = TInputGate::Instance()) gate->EndDrop();
}

bool InputRunActive() {
    TInputGate* gate = TInputGate::Instance();
    return gate && gate->Running();
}
