#pragma once
// Base of the logic modules of the customer forms: their record search, whose selection on a web
// front end goes through the application context.

#include <QString>

#include "controls/search/uSelRegistro.h"
#include "core/connection/uDataModulePair.h"

class TdmModeloPadrao : public TDataModuleVorn {
    Q_OBJECT
public:
    explicit TdmModeloPadrao(QObject* owner = nullptr);

    TSelRegistro* SelRegistro;

    void DataModuleCreate();
    // The search without a first automatic query; true when something was chosen.
    bool executeSelecionaRegistro();
    // The keys chosen in the last selection.
    QString SelecionadosSelecionaRegistro() const;
};

// The web front end's record selection for a search's parameters (the application context's
// handler of the search event).
QString ExecutaSelRegistroAplicacao(TPropriedadesSelResgistro& pParametrosSelRegistro);
