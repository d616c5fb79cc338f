#include "launcher/windows/DesktopLauncher.h"
#include "platform/AppInfo.h"
#include "platform/Application.h"
#include "platform/QtDesktopServices.h"

int main(int argc, char** argv)
{
    const QString product = QStringLiteral("companydesk");
    Application app(argc, argv);
    app.setIdentity(product);
    QtDesktopServices desktop(AppInfo::current(product));
    app.setFatalError(&desktop.fatal());
    DesktopLauncher launcher(desktop.services());
    launcher.start(desktop.instances());
    // A refused second copy returns from the start-up with no window open: the program ends there.
    if (!launcher.loginShown())
        return 0;
    return app.exec();
}
