#pragma once

namespace velmora {

// Makes Qt's own texts (standard buttons, file dialogs, edit menus) Chinese
// with the catalogue compiled into the program. Call once a
// QCoreApplication exists; returns false if the catalogue could not be
// loaded (the texts then stay English).
bool installQtTranslations();

} // namespace velmora
