#pragma once

// Qt's own texts (the standard buttons of message boxes and dialogs, the context menu
// of entry fields, the file dialog) in Chinese, as the rest of the interface: the
// messages tell the operator to press [是], so the button must read 是 and not "Yes".

// Makes Chinese (China) the program's locale, for the dates and names Qt writes, and
// installs Qt's Simplified Chinese translation (qtbase_zh_CN from Qt's translations
// folder) into the running application, whatever the workstation's locale. Call once
// after the application object is made. False when the translation is not installed;
// Qt's texts then stay English.
bool installQtTranslations();
