/*
 * Passes the owner to QLineEdit; binder and property name start empty.
 */
#include "controls/forms/VornEditORM.h"

TVornEditORM::TVornEditORM(QWidget* owner) : QLineEdit(owner) {}
