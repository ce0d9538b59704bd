#pragma once

class QDialog;
class TMainFrm;

// The program's start-up after the main window has been created: the server
// settings dialog when the first connection failed, the upgrade launcher, then the
// login. True when an operator has logged in and the main window is to run; false
// when the program is to end without showing it.
bool runStartUpSequence(TMainFrm &mainFrm);

// Shows the dialog modally until it is finished and returns its result. Unlike
// QDialog::exec(), the dialog may hide itself on the way without ending.
int runModal(QDialog &dialog);
