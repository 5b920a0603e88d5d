// Nothing the application writes lands outside its data folder, the files the user
// chooses and the temporary folder: the file dialogs' folder history included. The test
// runs the dialogs in a child process whose home and configuration folders are empty
// temporary folders, and looks at what is in them afterwards.
#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "security/ui/SecurityDialogs.h"
#include "tests/support/UiTestSupport.h"

namespace {

const char* const kChildMarker = "ZD_TOOLKIT_FILES_CHILD";

// Answers the next modal file dialog by choosing path.
void ChooseInNextFileDialog(const QString& path) {
    auto* poll = new QTimer();
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // As a user does it: go to the folder, type the name, press the button.
        const QFileInfo chosen(path);
        dialog->setDirectory(chosen.absolutePath());
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return;
        name->setText(chosen.fileName());
        QMetaObject::invokeMethod(dialog, "accept");
        poll->deleteLater();
    });
    poll->start();
}

// The child's part: the main window with its key-file dialogs, both of them used once on
// a file in a folder of the temporary folder, and the application's plain file dialogs.
void RunDialogs() {
    TestApp();
    zd::Settings::Instance().Reload();
    CreateWindows();
    TempDir keys;
    const std::string file = (keys.path() / "keys.orv").string();
    std::ofstream(file) << "x\r\n";
    const QString path = QString::fromStdString(file);
    // Saves choose a new file: an existing one would ask about overwriting it first.
    const QString newPath = QString::fromStdString((keys.path() / "new.orv").string());

    ChooseInNextFileDialog(path);
    EXPECT_EQ(SecurityDialogs().OpenKeyFileName(DIruru, DIruru), path);
    ChooseInNextFileDialog(newPath);
    EXPECT_EQ(SecurityDialogs().SaveKeyFileName(DIruru, DIruru), newPath);
    ChooseInNextFileDialog(path);
    EXPECT_EQ(Dialogs().OpenFileName(DIruru, "Open", QString::fromStdString(keys.path().string()), "All Files (*)"),
              path);
    ChooseInNextFileDialog(newPath);
    EXPECT_EQ(Dialogs().SaveFileName(DIruru, "Save", QString::fromStdString(keys.path().string()), "All Files (*)"),
              newPath);
    DestroyWindows();
}

QStringList FilesUnder(const std::filesystem::path& folder) {
    QStringList files;
    QDirIterator it(QString::fromStdString(folder.string()), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

}  // namespace

TEST(ToolkitFiles, FileDialogsWriteNothingOutsideTheDataFolder) {
    if (std::getenv(kChildMarker)) {
        RunDialogs();
        return;
    }
    TestApp();
    TempDir root;
    const std::filesystem::path home = root.path() / "home", config = root.path() / "config",
                                data = root.path() / "data";
    for (const auto& folder : {home, config, data}) std::filesystem::create_directories(folder);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
    environment.insert("ZAVIRUDUZA_HOME", QString::fromStdString(data.string()));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert(kChildMarker, "1");
    for (const char* moved : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) environment.remove(moved);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("/proc/self/exe", {"--gtest_filter=ToolkitFiles.FileDialogsWriteNothingOutsideTheDataFolder"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    EXPECT_EQ(FilesUnder(home).join(' ').toStdString(), "");
    EXPECT_EQ(FilesUnder(config).join(' ').toStdString(), "");
    // The dialogs did keep their settings: in the data folder.
    EXPECT_FALSE(FilesUnder(data).filter("QtProject").isEmpty()) << FilesUnder(data).join(' ').toStdString();
}
