#pragma once
// A small spinner: rotating lines in black while it is animated, nothing while idle.
#include <QTimer>
#include <QWidget>

class TActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TActivityIndicator(QWidget* parent = nullptr);

    bool Animate() const { return animate_; }
    void SetAnimate(bool on);
    int Frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    bool animate_ = false;
    int frame_ = 0;
};
