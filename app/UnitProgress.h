#pragma once
// The progress window of a generation run; it refuses to close while a run is going.
#include <QDialog>

class QProgressBar;

class TFormProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget* parent = nullptr);

    QProgressBar* ProgressBarGenerate;
    // The answer of the close query: false during a run.
    bool AllowFormProgressClose = true;

    void FormCloseQuery(bool& CanClose);
    void reject() override;

    // Centres the window on another window (its owner).
    void CentreOn(QWidget* owner);

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TFormProgress* FormProgress;
