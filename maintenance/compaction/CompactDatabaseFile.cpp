/*
 * Runs a compaction for the user interface and reports the outcome in message boxes instead of
 * throwing. It returns whether the compacted copy replaced the file and stores the same value in
 * module.LastCompactOK; a caught error leaves both false.
 */
#include "maintenance/compaction/ComprimirAccess2000.h"

#include "base/AppError.h"
#include "maintenance/compaction/Compaction.h"

#include <QWidget>
#include <exception>

namespace ComprimirAccess2000 {

namespace {

const QString PasswordMessage = QStringLiteral("Database Password protected.") + QStringLiteral("\r\n") +
                                QStringLiteral("Please enter the Correct Password");
const QString BiggerMessage = QStringLiteral("The Final File if Bigger than the Original");

} // namespace

bool CompactDatabaseFile(Module& module, const QString& path, const QString& password, QWidget* passwordBox)
{
    // Pending events are handled first, because Compaction::run is called directly and returns
    // only when it ends.
    module.events.processPending();
    bool replaced = false;
    try {
        const Compaction::Result result = Compaction::run(module.toolFolder, path, password);
        // A larger copy is not an error: the user is only told that it came out bigger than the
        // original.
        if (!result.replaced)
            module.messages.show(BiggerMessage, MsgStyle::OkOnly);
        else if (!result.warning.isEmpty())
            module.messages.show(result.warning, MsgStyle::Exclamation);
        replaced = result.replaced;
    } catch (const AppError& error) {
        if (error.number() == ErrorNumber::WrongPassword) {
            module.messages.show(PasswordMessage, MsgStyle::OkOnly);
            // After a wrong password, focus goes back to the password field when the caller passed
            // one.
            if (passwordBox != nullptr)
                passwordBox->setFocus();
        } else {
            module.messages.show(error.description(), MsgStyle::Exclamation);
        }
    } catch (const std::exception& error) {
        module.messages.show(QString::fromLocal8Bit(error.what()), MsgStyle::Exclamation);
    }
    module.LastCompactOK = replaced;
    return replaced;
}

} // namespace ComprimirAccess2000
