#pragma once
// Qt's own texts (file dialogs, standard buttons, network errors) in Korean, whatever
// the locale the process was started with: both applications call this once at start.
class QCoreApplication;

namespace platform {

// Loads Qt's Korean translation ("qtbase_ko") from Qt's translations folder and
// installs it on `app`; answers whether it was found. Call on the GUI thread.
bool installQtKoreanTranslation(QCoreApplication& app);

} // namespace platform
