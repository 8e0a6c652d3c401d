/*
 * The constructor hands its owner to QLineEdit and adds nothing else.
 */
#include "controls/VornEditORM.h"

TVornEditORM::TVornEditORM(QWidget* owner) : QLineEdit(owner) {}
