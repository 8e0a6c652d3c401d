#pragma once
// Customer-service contacts the general services open and close: the after-sales survey contact
// and the campaign contacts routed to a seller within the seller's daily limit.

#include <QList>
#include <QString>
#include <functional>

#include "platform/datetime/DateTime.h"

class TSQLConnection;

// Closes the after-sales contact that contact Contato points to, on Conexao; with TipoPesquisa
// above 0 only when its survey schedule is of that kind.
void FechaContatoPosVenda(TSQLConnection& Conexao, int Empresa, int Revenda, qint64 Contato,
                          const QString& Banco, int TipoPesquisa);

class TJSONCallback;

// What a campaign contact is opened with; the contact's fields as the screens give them.
struct TContatoCampanha {
    int Empresa = 0;
    int Revenda = 0;
    int Cliente = 0;
    int Campanha = 0;
    int Vendedor = 0;
    QString Descricao;
    QString Origem;
    int TipoRevisaoServico = 0;
    QString Chassi;
    int TipoContato = -1;
    int SubTipoContato = -1;
    int AnoAgenda = 0;
    int MesAgenda = 0;
    int FormaContato = 0;
    int OrigemTrafego = 0;
    int PeriodoRespostaQues = 0;
    QString QuestionarioResp;    // comma list of questionnaires
    QString DataInicialContato;  // date text; empty: the processing date
    int ContatoReparoPendente = -1;
    int EmpresaReparoPendente = -1;
    int RevendaReparoPendente = -1;
};

// Draws the number of a new CAC_CONTATO of a company and branch.
using TNumeroContato = std::function<qint64(int Empresa, int Revenda)>;

// Opens the contact for the seller on the first day the seller is below the daily limit and gives
// its number. Stops silently (EAbort) for a customer who answered the questionnaires lately, and
// after telling the callback why for a seller without a department or a campaign already over.
qint64 GravaContatoCampanha(const TContatoCampanha& Dados, TJSONCallback* cbPfMensagem,
                            const TNumeroContato& Numero);

// Contacts still open that user Usuario has on the day of Dia in the session's branch, of the
// origins V, R and K and of Origem when given.
int ContaContatosDia(int Usuario, const QString& Origem, TDateTime Dia);
// The session branch's next full working day after Data, at Data's whole hour; EAbort when the
// calendar has none.
TDateTime ProximoDiaUtil(TDateTime Data);
// The first of the Dias (working days from Data on) on which the seller has fewer contacts than
// the seller's daily limit; 0 without a limit or when none is.
TDateTime BuscaDiaLivreVendedor(int Vendedor, const QList<TDateTime>& Dias);
// " - " and the revision type's description; empty when unknown.
QString BuscaDescricaoRevisao(int TipoRevisaoServico);

// A row of the sellers of customers.
struct TVendedorCliente {
    int Empresa = 0;
    int Revenda = 0;
    int Vendedor = 0;
    int Cliente = 0;
};

// The seller a customer's contact goes to: the first of the chosen sellers (company.branch.seller
// triples, comma separated) who serves the customer; with UltimoVendedor, the active seller of
// the user who first received the customer's newest contact when none was found or MantemAchado
// is off, of function O (TipoFuncao 0), V (1) or either (2), and of one of the company.branch.
// department triples when given. 0 when none.
int BuscaVendedorCliente(int Cliente, const QString& Vendedores, const QString& Departamentos,
                         bool MantemAchado, int TipoFuncao, const QList<TVendedorCliente>& VendedoresCliente,
                         bool UltimoVendedor);
