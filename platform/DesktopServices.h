#pragma once

struct AppInfo;
class IEventPump;
class IFatalError;
class IFileOpenDialog;
class IFileOperation;
class IFileOperationUi;
class IFolderPicker;
class IMessageBox;
class IModalHost;
class IProgramStarter;
class IScreenPointer;
class ISettingsStore;

// The desktop services a program's windows use: built once by main() (QtDesktopServices) or by a test
// (with the scripted doubles), and passed to every window. A routine that needs only a few of them takes
// those few, picked from this set by its caller.
struct DesktopServices
{
    const AppInfo& app;
    ISettingsStore& settings;
    IMessageBox& messages;
    IFatalError& fatal;
    IModalHost& modal;
    IProgramStarter& starter;
    IFolderPicker& folders;
    IFileOperation& files;
    IFileOpenDialog& fileOpen;
    IScreenPointer& screen; // the busy pointer
    IEventPump& events;
    IFileOperationUi& fileUi; // the file operation's windows, for a progress shown by the program itself
};
