#include "ui/QtWipe.h"

#include <QByteArray>
#include <QLineEdit>

#include "platform/Bytes.h"

void ZeroQString(QString& text) {
    if (!text.isDetached()) {
        text.clear();
        return;
    }
    QChar* data = text.data();
    SecureZero(data, static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

void WipeEdit(QLineEdit* edit) {
    if (!edit) return;
    // Keep a reference to the edit's buffer, make the edit drop it, then overwrite it in
    // place once nothing else shares it.
    QString old = edit->text();
    edit->setText(QString(old.size(), QChar(0)));
    edit->clear();
    ZeroQString(old);
}

std::string ToUtf8Wiped(const QString& text) {
    QByteArray bytes = text.toUtf8();
    std::string result(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (bytes.isDetached()) SecureZero(bytes.data(), static_cast<size_t>(bytes.size()));
    return result;
}
