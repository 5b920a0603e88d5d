#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLabel window("ZAVIRUDUZA GENERATOR");
    window.show();
    return application.exec();
}
