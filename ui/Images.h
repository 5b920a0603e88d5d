#pragma once
// The pictures of the windows, drawn in code: the eye and copy icons of the key field,
// the chain logos and the picture shown while no rate is on display.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>

// A list of named images addressed by index.
struct TImageList {
    QStringList Names;
    QList<QIcon> Images;

    int Count() const { return static_cast<int>(Images.size()); }
    QIcon Image(int index) const { return index >= 0 && index < Count() ? Images[index] : QIcon(); }
    int IndexOf(const QString& name) const { return static_cast<int>(Names.indexOf(name)); }
};

// "free-icon-eye", "free-icon-hide", "Copy1", "Copy2", "Eye", "Eye_Hidden", in this order.
TImageList MakeKeyFieldImages();
// Chain logos by chain index: 0 Bitcoin, 1 unused, 2 Ethereum, 3 Solana, 4 BNB Smart Chain.
TImageList MakeChainLogos();
// The picture shown in place of the rate panel.
QPixmap MakeGeneratorPicture(int width, int height);
// The application's window icon.
QIcon MakeApplicationIcon();
