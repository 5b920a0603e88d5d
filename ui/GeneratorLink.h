#pragma once
// What the "Generate" button needs from the hardware generator's window: its list of
// serial ports and the link commands. Until the generator window is wired in, the link
// in use reports no port at all, so "Generate" always takes the network path.
#include <memory>

class IGeneratorLink {
public:
    virtual ~IGeneratorLink() = default;
    // Number of serial ports in the generator window's port list.
    virtual int PortCount() = 0;
    // A click on the generator window's "Disconnect" (closes the link if it is open).
    virtual void Disconnect() = 0;
    // Lists the ports again and selects the first.
    virtual void InitRND() = 0;
    // Opens the selected port; raises when it cannot.
    virtual void GConnect() = 0;
    // Connects, waits and starts the device's stream mode; false when the port could
    // not be opened (the generator window has reported it and no stream runs).
    virtual bool GoSendS() = 0;
    // The main window is closing and the program ends: a run in progress stops at once, a
    // stream that was started is stopped and the port closed, and nothing more is sent.
    virtual void ProgramClosing() = 0;
};

// No generator: no ports; GConnect raises; GoSendS starts nothing.
class TNoGeneratorLink : public IGeneratorLink {
public:
    int PortCount() override { return 0; }
    void Disconnect() override {}
    void InitRND() override {}
    void GConnect() override;
    bool GoSendS() override { return false; }
    void ProgramClosing() override {}
};

// The link in use (never null).
IGeneratorLink& GeneratorLink();
// Installs a link (null restores TNoGeneratorLink); returns the one replaced.
std::shared_ptr<IGeneratorLink> SetGeneratorLink(std::shared_ptr<IGeneratorLink> link);
