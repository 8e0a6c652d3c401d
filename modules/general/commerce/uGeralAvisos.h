#pragma once
// What the main window polls for the session user (unread messages, approvals to decide, answers
// to the user's requests) and the checks of the branch's NF-e folders.

#include <QString>

// Sets (never clears, except as below) the flags of what waits for the session user; an automatic
// run clears pAbreAutoriza, and a user who handles approvals by hand ("M") gets neither approval flag.
void IntervaloMsgTimer(bool& pAbreMensagem, bool& pAbreAutoriza, bool& pAbreSolicita);
// False, with the folder in pPasta, when the branch issues NF-e and its issued-files folder is missing.
bool AchouDirNFe(QString& pPasta);
// False when the branch issues NF-e and its schema folder is missing.
bool AchouSchemaNfe();
