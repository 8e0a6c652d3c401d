#pragma once
// The data modules of the program's main block: created together after the main window's own
// modules, freed together in reverse, so that none outlives the connection and the context it uses.
// Header only: the program and the import benchmark link the modules themselves.

#include <QObject>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/billing/udmFaturamento2.h"
#include "modules/crm/udmCAC.h"
#include "modules/crm/udmFaturamento.h"
#include "modules/general/functions/udmFuncoesGerais.h"
#include "modules/general/session/udmGeral.h"
#include "modules/general/session/udmSenhaFrm.h"
#include "modules/incoming/udmNotasEntrada.h"
#include "modules/parts/selection/udmGeralBD.h"
#include "modules/parts/module/udmPeca.h"
#include "modules/reports/UdmRelatoriosQuelta.h"
#include "modules/workshop/udmOficina.h"

// The modules of the main block, in the order start-up creates them.
inline void CriaModulosPrincipais(QObject* dono) {
    dmSenhaFrm = new TdmSenhaFrm(dono);
    dmNotasEntrada = new TdmNotasEntrada(dono);
    dmCAC = new TdmCAC(dono);
    // The invoicing pair the customer forms and the import's access-key check use.
    dmFaturamento = new TdmFaturamento(dono);
    dmFaturamento2 = new TdmFaturamento2(dono);
    dmPeca = new TdmPeca(dono);
    // The workshop pair the service interface reopens returned orders through.
    dmOficina = new TdmOficina(dono);
}

// The modules hang on the application object, which would free them in creation order: this frees
// them, and the main window's, in reverse.
struct TLiberaModulos {
    ~TLiberaModulos() {
        delete dmOficina;
        delete dmPeca;
        delete dmFaturamento2;
        delete dmFaturamento;
        delete dmCAC;
        delete dmNotasEntrada;
        delete dmSenhaFrm;
        delete dmRelatoriosQuelta;
        delete dmGeralBD;
        delete dmFuncoesGerais;
        delete dmGeral;
        delete Aplicacao;
        delete dmConexao;
    }
};
