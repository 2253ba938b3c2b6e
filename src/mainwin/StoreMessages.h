#pragma once

// Shows the store's messages in the program's message boxes (installed with the main window part).
void RegisterStoreMessages();
