#pragma once
// After-sales contacts of the general library: the survey contact of a sale or a service, written
// to CAC_CONTATO (rules in RAVuvev01.h).

#include <QString>
#include <QtGlobal>

class TAplicacao;
class TSQLConnection;

namespace RV {

struct TContatoPosVenda {
    int Empresa = 0;
    int Revenda = 0;
    int Cliente = 0;
    qint64 Contato = 0;  // the contact the survey follows; 0 for none
    int Usuario = 0;
    QString Tipo;
    QString TipoServicoOS;
    QString TipoVeiculo;
    QString Chassi;
};

// The number of the new contact.
qint64 GravaContatoPosVenda(TSQLConnection& conexao, const TAplicacao& aplicacao, const TContatoPosVenda& c);

}  // namespace RV
