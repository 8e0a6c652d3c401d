// Replacement-period scheduling: the vehicles of a seller's regions that reached their period (or one
// vehicle chosen by hand) get a CRM contact with its first follow-up.

#include <QThread>
#include <algorithm>
#include <cmath>

#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/crm/udmCACServer.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/TextUtils.h"

namespace {

// The candidate table's columns, in order: name, type, size.
struct TColunaPerTroca {
    const char* nome;
    TFieldType tipo;
    // Length of the string columns; the numeric and date types carry 0, as they take none.
    int tamanho;
};

// The first thirteen entries follow the select list of Candidatos one by one, because
// AgendamentoPeriodoTroca copies the query's values into this table by position. A column added to
// the query must be added here at the same place, before PERIODO_TROCA. The columns from
// PERIODO_TROCA on are not in that query and are filled by name.
const TColunaPerTroca kColunasPerTroca[] = {
    {"CHASSI", ftString, 30},         {"VEICULO", ftString, 20},
    {"CLIENTE", ftInteger, 0},        {"QTD_VEICULOS", ftInteger, 0},
    {"PROPRIETARIO_ATUAL", ftString, 1}, {"REGIAO", ftInteger, 0},
    {"MODELO", ftString, 20},         {"ANO_FABRICACAO", ftInteger, 0},
    {"DTA_VENDA", ftDateTime, 0},     {"FAMILIA", ftString, 20},
    {"KM_ATUAL", ftInteger, 0},       {"FAMILIA_GRUPO", ftString, 20},
    {"MARCA", ftString, 20},          {"PERIODO_TROCA", ftInteger, 0},
    {"DES_PERIODO_TROCA", ftString, 25}, {"TIPO_PERIODO", ftString, 1},
    {"VERIFICA_KM_VEICULO", ftString, 1}, {"PROXIMO_PERIODO_TROCA", ftString, 15},
    {"AGRUPA", ftString, 1},          {"CHASSI_AGRUPADO", ftString, 2000},
    {"DESCRICAO", ftString, 2000},
};

// The candidates of one branch of the query: the region from the customer's regions or, for a
// customer without any, from the customer itself.
QString Candidatos(bool regiaoDoCliente, const QString& regioes) {
    // Used both in the select list and in the region filter, so the region returned is the one
    // that was tested.
    const QString regiao = regiaoDoCliente ? QStringLiteral("FC.REGIAO") : QStringLiteral("FCR.REGIAO");
    const QString junta =
        regiaoDoCliente
            ? QStringLiteral(" inner join FAT_CLIENTE FC on FC.CLIENTE = OFP.CLIENTE")
            : QStringLiteral(" inner join FAT_CLIENTE_REGIAO FCR on FCR.CLIENTE = OFP.CLIENTE");
    // Keeps customers with rows in FAT_CLIENTE_REGIAO out of the second branch, even when none of
    // those regions is in the list. The two branches therefore cannot return the same customer.
    const QString semRegioes = regiaoDoCliente ? QStringLiteral(" and not exists (select 1 from FAT_CLIENTE_REGIAO "
                                                                "R where R.CLIENTE = OFP.CLIENTE)")
                                               : QString();
    // QTD_VEICULOS counts all vehicles the customer currently owns, not just the candidates. A
    // vehicle without a scheduling stamp is compared as DATA_PADRAO, so it passes the limit. The
    // left joins keep vehicles without model, family or stock record; their columns stay null,
    // except FAMILIA_GRUPO, which becomes '0'. The region text goes straight into the "in" list,
    // so it must be a non-empty list of numbers separated by commas.
    return QStringLiteral("select OFS.CHASSI, VV.VEICULO, OFP.CLIENTE, (select count(*) from OFI_FICHA_PROPRIETARIO "
                          "P2 where P2.CLIENTE = OFP.CLIENTE and P2.PROPRIETARIO_ATUAL = 'S') QTD_VEICULOS, "
                          "OFP.PROPRIETARIO_ATUAL, ") +
           regiao +
           QStringLiteral(" REGIAO, OFS.MODELO, OFS.ANO_FABRICACAO, VV.DTA_VENDA, VM.FAMILIA, OFS.KM_ATUAL, "
                          "coalesce(VF.FAMILIA_GRUPO, '0') FAMILIA_GRUPO, VF.MARCA from OFI_FICHA_SEGUIMENTO OFS inner "
                          "join OFI_FICHA_PROPRIETARIO OFP on OFP.CHASSI = OFS.CHASSI and OFP.PROPRIETARIO_ATUAL = "
                          "'S'") +
           junta +
           QStringLiteral(" left join VEI_MODELO VM on VM.EMPRESA = :EMPRESA and VM.MODELO = OFS.MODELO left join "
                          "VEI_FAMILIA VF on VF.EMPRESA = VM.EMPRESA and VF.FAMILIA = VM.FAMILIA left join VEI_VEICULO "
                          "VV on VV.EMPRESA = :EMPRESA and VV.CHASSI = OFS.CHASSI where "
                          "coalesce(OFS.DTA_ULT_AGENDA_PERIODO_TROCA, :DATA_PADRAO) < :LIMITE and ") +
           regiao + QStringLiteral(" in (") + regioes + QLatin1Char(')') + semRegioes;
}

// Returns a fresh set on each call, so callers can append their own parameters without touching
// another query's.
TParams ChaveRevenda(int empresa, int revenda) {
    TParams chave;
    chave.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(empresa);
    chave.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(revenda);
    return chave;
}

// The rule's condition at one level: the value bound, or "is null" for a vehicle without it.
QString Nivel(const QString& coluna, const TField& valor, TParams& params) {
    // In SQL a comparison with null is not true, so a missing value needs its own test. No
    // parameter is created in this case, which keeps the parameter set in step with the markers in
    // the text.
    if (valor.IsNull()) {
        return coluna + QStringLiteral(" is null ");
    }
    params.CreateParam(ftString, QStringLiteral("V_") + coluna).SetAsString(valor.AsString());
    return coluna + QStringLiteral(" = :V_") + coluna;
}

}  // namespace

// Sends one message per recipient named in the branch's comma-separated parameter. With no
// parameter row, or an empty list, a single message goes to user 0, so the problem is still
// recorded. An entry that is not a number is logged and skipped without stopping the others.
void TdmCACServer::EnviaMensagemErroPerTroca(int pEmpresa, int pRevenda, const QString& pMensagem) {
    TSQLDataSet& parametro = Consulta(QStringLiteral("select USU_AVISO_ERROAGENDAMENTO from CAC_PARAMETRO where "
                                                     "EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
                                      ChaveRevenda(pEmpresa, pRevenda));
    QStringList destinos = parametro.IsEmpty() ? QStringList()
                                               : parametro.Fields(0).AsString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    parametro.Close();
    if (destinos.isEmpty()) {
        destinos = QStringList{QStringLiteral("0")};
    }
    for (qsizetype i = 0; i < destinos.size(); ++i) {
        bool numero = false;
        const int destino = destinos.at(i).trimmed().toInt(&numero);
        if (!numero) {
            qWarning("EnviaMensagemErroPerTroca: usuario invalido %s", qUtf8Printable(destinos.at(i)));
            continue;
        }
        // The first recipient needs no wait. With "5,x,7" the message to 5 goes at once, x is
        // skipped before reaching this point, and 7 waits one second. The wait blocks the calling
        // thread, so a long list delays the return by about a second per recipient.
        if (i > 0) {
            // Messages are keyed by their second.
            QThread::msleep(1000);
        }
        TParams linha;
        // Read again on each pass, after the wait, so that consecutive messages get different
        // times.
        linha.CreateParam(ftDateTime, QStringLiteral("DTA_MENSAGEM")).SetAsDateTime(dmGeral->DataHoraBD(false, true));
        linha.CreateParam(ftInteger, QStringLiteral("USUARIO_ORIGEM")).SetAsInteger(Aplicacao->Usuario);
        linha.CreateParam(ftInteger, QStringLiteral("USUARIO_DESTINO")).SetAsInteger(destino);
        linha.CreateParam(ftString, QStringLiteral("MENSAGEM")).SetAsString(pMensagem);
        Executa(QStringLiteral("insert into GER_MENSAGEM (DTA_MENSAGEM, USUARIO_ORIGEM, USUARIO_DESTINO, ASSUNTO, "
                               "MENSAGEM, SITUACAO) values (:DTA_MENSAGEM, :USUARIO_ORIGEM, :USUARIO_DESTINO, "
                               "'PROBLEMA NA GERAÇÃO DE CONTATOS - PERIODO DE TROCA', :MENSAGEM, 'N')"),
                linha);
    }
}

// Has two modes. With PVeiculo filled it schedules that vehicle directly, without testing region,
// last scheduling or period, and returns the contact number. With it empty it runs the automatic
// path: candidates, rule per vehicle, due test, one contact per customer; it then returns how many
// contacts were made, or 0 when there are none. In both modes -1 means the branch's parameters are
// incomplete, and in the automatic mode also that the seller has no region; a message has then
// been sent.
int TdmCACServer::AgendamentoPeriodoTroca(int pEmpresa, int pRevenda, int pVendedor, int pUsuario,
                                          const QString& PVeiculo, TJSONCallback*) {
    TParams chave = ChaveRevenda(pEmpresa, pRevenda);
    chave.CreateParam(ftInteger, QStringLiteral("VENDEDOR")).SetAsInteger(pVendedor);
    chave.CreateParam(ftInteger, QStringLiteral("USUARIO")).SetAsInteger(pUsuario);
    TSQLDataSet& parametros = Consulta(
        QStringLiteral("select TIPO_CONTATO_PER_TROCA, SUB_TIPO_CONTATO_PER_TROCA, FORMA_CONTATO_PER_TROCA, "
                       "ORIGEM_TRAFEGO_PER_TROCA, PER_MIN_AGENDA_TROCA from CAC_PARAMETRO where EMPRESA = :EMPRESA "
                       "and REVENDA = :REVENDA"),
        chave);
    // Only the first four columns are required, as they go into the contact record.
    // PER_MIN_AGENDA_TROCA, the fifth, is not tested here.
    bool completos = !parametros.IsEmpty();
    for (int i = 0; completos && i < 4; ++i) {
        completos = !parametros.Fields(i).IsNull();
    }
    if (!completos) {
        parametros.Close();
        EnviaMensagemErroPerTroca(pEmpresa, pRevenda,
                                  QStringLiteral("Falta preencher um ou mais parâmetos para  a geração do contatos. "
                                                 "Verifique os parâmetros no CRM."));
        return -1;
    }
    // Becomes the fixed part of each contact: company, branch, seller, user and the four settings
    // read above. GravaContatoPerTroca copies it and adds what varies, so one set serves the whole
    // run. The names in colunas must follow the order of the select, since they are paired by
    // index.
    TParams contato(chave);
    const char* const colunas[] = {"TIPO_CONTATO", "SUB_TIPO_CONTATO", "FORMA_CONTATO", "ORIGEM_TRAFEGO"};
    for (int i = 0; i < 4; ++i) {
        contato.CreateParam(ftInteger, QLatin1String(colunas[i])).SetAsInteger(parametros.Fields(i).AsInteger());
    }
    const int perMinimo = parametros.Fields(4).AsInteger();
    parametros.Close();

    if (!PVeiculo.isEmpty()) {
        // The text is customer;chassis;period, for example "1234;ABC123;3". A missing part reads
        // as an empty string, which fails the number conversion, so a short text ends in the
        // exception below before a transaction is opened. The chassis is taken as it stands,
        // without trimming.
        const QStringList campos = PVeiculo.split(QLatin1Char(';'));
        bool clienteNumero = false;
        bool periodoNumero = false;
        const qint64 cliente = campos.value(0).trimmed().toLongLong(&clienteNumero);
        const int periodo = campos.value(2).trimmed().toInt(&periodoNumero);
        if (!clienteNumero || !periodoNumero) {
            throw Exception(QStringLiteral("Cliente e período de troca do veículo devem ser números: ") + PVeiculo);
        }
        const QString chassi = campos.value(1);
        // The contact, its follow-up and the vehicle's stamp are written together. An exception in
        // GravaContatoPerTroca leaves the block before Confirma is reached.
        TTransacaoSQL transacao(QStringLiteral("CAC_PERIODO_TROCA"));
        const int numero = GravaContatoPerTroca(
            contato, cliente, QStringList{chassi}, periodo,
            QStringLiteral(" Agendamento Manual Referênte a Periodo de Troca para o Chassi") + chassi);
        transacao.Confirma();
        return numero;
    }

    TSQLDataSet& regioesVendedor = Consulta(QStringLiteral("select REGIAO from FAT_REGIAO_VENDEDOR where EMPRESA = "
                                                           ":EMPRESA and REVENDA = :REVENDA and VENDEDOR = :VENDEDOR"),
                                            chave);
    QStringList regioes;
    for (regioesVendedor.First(); !regioesVendedor.Eof(); regioesVendedor.Next()) {
        // Passing through a number means that only digits and a possible sign reach the SQL text
        // built from this list.
        regioes.append(QString::number(regioesVendedor.Fields(0).AsLargeInt()));
    }
    regioesVendedor.Close();
    // An empty list would give "in ()", which is not valid SQL, so the run has to stop here.
    if (regioes.isEmpty()) {
        EnviaMensagemErroPerTroca(pEmpresa, pRevenda,
                                  QStringLiteral("O vendedor [") + QString::number(pVendedor) + QStringLiteral("]") +
                                      QStringLiteral(" não possui nenhuma região de atuação definida no cadastro de "
                                                     "vendedor"));
        return -1;
    }
    TParams filtro(chave);
    // Subtracting a number from a date takes off days. With a minimum of 30, on 31 March the limit
    // falls on 1 March: a vehicle last scheduled on 28 February is a candidate again, one
    // scheduled on 10 March is not.
    filtro.CreateParam(ftDate, QStringLiteral("LIMITE")).SetAsDate(Now() - perMinimo);
    filtro.CreateParam(ftDate, QStringLiteral("DATA_PADRAO")).SetAsDate(EncodeDate(1900, 1, 1));
    const QString lista = regioes.join(QLatin1Char(','));
    // The numbers in "order by" are select positions: vehicle, customer, chassis. Positions are
    // used because the ordering applies to the result of the union, not to one branch's tables.
    TSQLDataSet& candidatos = Consulta(Candidatos(false, lista) + QStringLiteral(" union ") + Candidatos(true, lista) +
                                           QStringLiteral(" order by 2, 3, 1"),
                                       filtro);
    TClientDataSet tabela;
    CriaTabelaPerTroca(tabela);
    for (candidatos.First(); !candidatos.Eof(); candidatos.Next()) {
        tabela.Append();
        // Copies by position, so it depends on the query and kColunasPerTroca agreeing on their
        // first columns.
        for (int i = 0; i < candidatos.FieldCount(); ++i) {
            tabela.Fields(i).SetValue(candidatos.Fields(i).Value());
        }
        // Zero marks a vehicle without a rule. BuscaPeriodoTroca overwrites it when it finds one,
        // and VerificaPeriodoTroca drops the rows that still hold it.
        tabela.FieldByName(QStringLiteral("PERIODO_TROCA")).SetAsInteger(0);
        tabela.FieldByName(QStringLiteral("AGRUPA")).SetAsString(QStringLiteral("N"));
        tabela.Post();
    }
    candidatos.Close();
    if (tabela.IsEmpty()) {
        return 0;
    }
    TDataPacket pacote = tabela.Data();
    // The order matters: the first call writes the rule's period into the rows, the second decides
    // by it. Both replace the packet they receive, so afterwards it holds one row per customer to
    // contact instead of one per candidate.
    if (!BuscaPeriodoTroca(pacote, pEmpresa, pRevenda) || !VerificaPeriodoTroca(pacote, pEmpresa, pRevenda)) {
        return 0;
    }
    TClientDataSet contatos;
    contatos.SetData(pacote);
    for (contatos.First(); !contatos.Eof(); contatos.Next()) {
        // Each chassis was added with a comma and a space after it, so the list ends in a
        // separator. The text "'A', 'B', " becomes "'A', 'B'"; a comma left at the end would break
        // the "in" list of the stamp update.
        QString agrupados = contatos.FieldByName(QStringLiteral("CHASSI_AGRUPADO")).AsString().trimmed();
        while (agrupados.endsWith(QLatin1Char(','))) {
            agrupados.chop(1);
        }
        // Each contact with its follow-up and stamps stands or falls alone.
        TTransacaoSQL transacao(QStringLiteral("CAC_PERIODO_TROCA"));
        // The empty chassis list makes GravaContatoPerTroca take the contact's chassis from the
        // row, while the grouped list decides which vehicles are stamped. If a contact fails, the
        // exception ends the loop: contacts already confirmed stay, and later customers are not
        // reached in this run.
        GravaContatoPerTroca(contato, contatos.FieldByName(QStringLiteral("CLIENTE")).AsLargeInt(), {},
                             contatos.FieldByName(QStringLiteral("PERIODO_TROCA")).AsInteger(),
                             QStringLiteral("Automático - Agendamento por Período de Troca para o(s) seguinte(s) "
                                            "veículo(s): \n") +
                                 contatos.FieldByName(QStringLiteral("DESCRICAO")).AsString(),
                             contatos.FieldByName(QStringLiteral("CHASSI")).AsString(), agrupados);
        transacao.Confirma();
    }
    return contatos.RecordCount();
}

// Writes the contact, its first follow-up and the vehicles' stamp as three statements, without
// opening a transaction; the caller must hold one, or a failure midway would leave a contact
// without its follow-up. The parameter set must already bring company, branch, seller, user and
// the four contact settings. Returns the new contact number.
int TdmCACServer::GravaContatoPerTroca(const TParams& parametros, qint64 cliente, const QStringList& chassis,
                                       int periodo, const QString& descricao, const QString& chassiContato,
                                       const QString& listaChassis) {
    TSQLDataSet& vendedor = Consulta(QStringLiteral("select DEPARTAMENTO, USUARIO from FAT_VENDEDOR where EMPRESA = "
                                                    ":EMPRESA and REVENDA = :REVENDA and VENDEDOR = :VENDEDOR"),
                                     parametros);
    // Tested before a contact number is taken, so an unknown seller does not use one up.
    if (vendedor.IsEmpty()) {
        vendedor.Close();
        throw Exception(QStringLiteral("Vendedor não cadastrado: ") +
                        parametros.ParamByName(QStringLiteral("VENDEDOR")).AsString());
    }
    TParams linha(parametros);
    // The index is the position in the select above: 0 is the department, 1 the seller's user.
    // Each parameter is created even when the column is null, and is then left without a value,
    // because the inserts name both.
    for (const auto& [nome, indice] : {std::pair{"DEPARTAMENTO", 0}, std::pair{"ENCAMINHADO", 1}}) {
        TParam& valor = linha.CreateParam(ftInteger, QLatin1String(nome));
        if (!vendedor.Fields(indice).IsNull()) {
            valor.SetAsInteger(vendedor.Fields(indice).AsInteger());
        }
    }
    vendedor.Close();
    const qint64 numero = dmGeral->BuscaProximoNumeroTran(
        dmConexao->SQLConnection, linha.ParamByName(QStringLiteral("EMPRESA")).AsInteger(),
        linha.ParamByName(QStringLiteral("REVENDA")).AsInteger(), QStringLiteral("CAC_CONTATO"),
        QStringLiteral("CONTATO"), 1);
    // A manual call passes the vehicle in the list; the automatic one passes an empty list and
    // names the customer's first due vehicle separately.
    const QString chassi = chassis.isEmpty() ? chassiContato : chassis.first();
    linha.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(numero);
    linha.CreateParam(ftDate, QStringLiteral("HOJE")).SetAsDate(Date());
    linha.CreateParam(ftString, QStringLiteral("DESCRICAO")).SetAsString(descricao);
    linha.CreateParam(ftLargeint, QStringLiteral("CLIENTE")).SetAsInteger(cliente);
    linha.CreateParam(ftString, QStringLiteral("CHASSI")).SetAsString(chassi);
    linha.CreateParam(ftInteger, QStringLiteral("PERIODO_TROCA")).SetAsInteger(periodo);
    Executa(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, DES_CONTATO, "
                           "ATIVO_PASSIVO, DEPARTAMENTO, TIPO_CONTATO, SUB_TIPO_CONTATO, USUARIO_ABRIU, "
                           "USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO, CLIENTE, CHASSI, FORMA_CONTATO, ORIGEM, "
                           "ORIGEM_TRAFEGO, PERIODO_TROCA) values (:EMPRESA, :REVENDA, :CONTATO, :HOJE, 'A', "
                           ":DESCRICAO, 'A', :DEPARTAMENTO, :TIPO_CONTATO, :SUB_TIPO_CONTATO, :USUARIO, :ENCAMINHADO, "
                           ":ENCAMINHADO, :CLIENTE, :CHASSI, :FORMA_CONTATO, 'V', :ORIGEM_TRAFEGO, :PERIODO_TROCA)"),
            linha);
    // The number is fixed at 1 because the contact was created just above and has no other
    // follow-up. It reuses the contact's parameters, so date, text, user and forwarding are the
    // same in both records.
    Executa(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, USUARIO, "
                           "FORMA_CONTATO, TIPO_PROVIDENCIA, SUB_TIPO_PROVIDENCIA, DTA_PROVIDENCIA, DES_PROVIDENCIA, "
                           "ATIVO_PASSIVO, USUARIO_ENCAMINHADO, OV_AVALIAR_POTENCIAL) values (:EMPRESA, :REVENDA, "
                           ":CONTATO, 1, :USUARIO, :FORMA_CONTATO, 'C', 'N', :HOJE, :DESCRICAO, 'A', :ENCAMINHADO, "
                           "'S')"),
            linha);
    // The grouped list holds quoted chassis made by VerificaPeriodoTroca, quotes doubled.
    const QString condicao = listaChassis.isEmpty() ? QStringLiteral(" where CHASSI = :CHASSI")
                                                    : QStringLiteral(" where CHASSI in (") + listaChassis +
                                                          QLatin1Char(')');
    // The stamp takes the vehicles out of later runs until the minimum interval has passed, since
    // Candidatos compares this column with its limit. For a group it covers each chassis in the
    // list, not only the one written on the contact.
    Executa(QStringLiteral("update OFI_FICHA_SEGUIMENTO set DTA_ULT_AGENDA_PERIODO_TROCA = :HOJE") + condicao, linha);
    return static_cast<int>(numero);
}

void TdmCACServer::CriaTabelaPerTroca(TClientDataSet& tabela) {
    for (const TColunaPerTroca& coluna : kColunasPerTroca) {
        // The definitions must be complete before CreateDataSet, which builds the table from them.
        tabela.FieldDefs.Add(QLatin1String(coluna.nome), coluna.tipo, coluna.tamanho);
    }
    tabela.SetLogChanges(false);
    tabela.CreateDataSet();
}

// Looks up the period rule for each vehicle and rewrites the packet with it. Rows without a rule
// stay in the packet with period 0. PROXIMO_PERIODO_TROCA receives the length of the period as
// text, in kilometres or days according to TIPO_PERIODO.
bool TdmCACServer::BuscaPeriodoTroca(TDataPacket& pcdsPerTroca, int pEmpresa, int pRevenda) {
    TClientDataSet tabela;
    tabela.SetData(pcdsPerTroca);
    tabela.SetLogChanges(false);
    for (tabela.First(); !tabela.Eof(); tabela.Next()) {
        TParams regra = ChaveRevenda(pEmpresa, pRevenda);
        const QString modelo =
            Nivel(QStringLiteral("MODELO"), tabela.FieldByName(QStringLiteral("MODELO")), regra);
        const QString familia =
            Nivel(QStringLiteral("FAMILIA"), tabela.FieldByName(QStringLiteral("FAMILIA")), regra);
        // The candidate query turns a missing group into '0', so rows from it take the bound form
        // here rather than "is null".
        const QString grupo = Nivel(QStringLiteral("FAMILIA_GRUPO"), tabela.FieldByName(QStringLiteral("FAMILIA_GRUPO")), regra);
        const QString marca =
            Nivel(QStringLiteral("MARCA"), tabela.FieldByName(QStringLiteral("MARCA")), regra);
        // The level is a constant in each branch of the union. Sorting by it puts the more
        // specific rule first, and within one level the lowest PERIODO_TROCA. Only the first row
        // is read: with a family rule (2) and a brand rule (4), the family rule applies.
        const QString selecao = QStringLiteral("select %1 NIVEL, PERIODO_TROCA, TIPO_PERIODO, PERIODO, DES_PERIODO, "
                                               "VERIFICA_KM_VEICULO from CAC_PERIODO_TROCA where EMPRESA = :EMPRESA and "
                                               "REVENDA = :REVENDA and ");
        // The most specific level that has a rule wins: model, family, group, brand.
        TSQLDataSet& regras = Consulta(
            selecao.arg(1) + modelo + QStringLiteral(" union ") + selecao.arg(2) + QStringLiteral("MODELO is null and ") +
                familia + QStringLiteral(" union ") + selecao.arg(3) +
                QStringLiteral("MODELO is null and FAMILIA is null and ") + grupo + QStringLiteral(" union ") +
                selecao.arg(4) + QStringLiteral("MODELO is null and FAMILIA is null and FAMILIA_GRUPO is null and ") +
                marca + QStringLiteral(" order by 1, 2"),
            regra);
        if (regras.IsEmpty()) {
            regras.Close();
            continue;
        }
        // Copied out because both are still needed after the rule query is closed.
        const QString tipo = regras.FieldByName(QStringLiteral("TIPO_PERIODO")).AsString();
        const QString verifica = regras.FieldByName(QStringLiteral("VERIFICA_KM_VEICULO")).AsString();
        tabela.Edit();
        tabela.FieldByName(QStringLiteral("PERIODO_TROCA"))
            .SetAsInteger(regras.FieldByName(QStringLiteral("PERIODO_TROCA")).AsInteger());
        tabela.FieldByName(QStringLiteral("TIPO_PERIODO")).SetAsString(tipo);
        tabela.FieldByName(QStringLiteral("PROXIMO_PERIODO_TROCA"))
            .SetAsString(QString::number(regras.FieldByName(QStringLiteral("PERIODO")).AsLargeInt()));
        tabela.FieldByName(QStringLiteral("DES_PERIODO_TROCA"))
            .SetAsString(regras.FieldByName(QStringLiteral("DES_PERIODO")).AsString());
        tabela.FieldByName(QStringLiteral("VERIFICA_KM_VEICULO")).SetAsString(verifica);
        regras.Close();
        if (verifica == QLatin1String("S")) {
            try {
                TParams cliente;
                cliente.CreateParam(ftLargeint, QStringLiteral("CLIENTE"))
                    .SetAsInteger(tabela.FieldByName(QStringLiteral("CLIENTE")).AsLargeInt());
                cliente.CreateParam(ftString, QStringLiteral("MODELO"))
                    .SetAsString(tabela.FieldByName(QStringLiteral("MODELO")).AsString());
                TSQLDataSet& proprio = Consulta(QStringLiteral("select coalesce(KM_TROCA, 0), coalesce(DIAS_TROCA, 0) "
                                                               "from FAT_CLIENTE_PERIODO_TROCA where CLIENTE = :CLIENTE "
                                                               "and MODELO = :MODELO"),
                                                cliente);
                if (!proprio.IsEmpty()) {
                    // The customer's own period for this model replaces the rule's: column 0,
                    // kilometres, for type K, and column 1, days, for the other types.
                    const qint64 valor = proprio.Fields(tipo == QLatin1String("K") ? 0 : 1).AsLargeInt();
                    tabela.FieldByName(QStringLiteral("PROXIMO_PERIODO_TROCA")).SetAsString(QString::number(valor));
                }
                proprio.Close();
            } catch (const std::exception& e) {
                // A failure here is only logged. The row is still being edited and already holds
                // the rule's period, so it is posted with that and the run goes on.
                qWarning("BuscaPeriodoTroca: %s", e.what());
            }
        }
        tabela.Post();
    }
    pcdsPerTroca = tabela.Data();
    return true;
}

// Reduces the candidates to one row per customer. A first pass drops vehicles without a rule or
// outside the margins and marks the rest as due or merely groupable; a sort brings each customer's
// vehicles together; a second pass merges them into the row of the first due one.
bool TdmCACServer::VerificaPeriodoTroca(TDataPacket& pcdsPerTroca, int pEmpresa, int PRevenda) {
    TClientDataSet a;
    a.SetData(pcdsPerTroca);
    TSQLDataSet& parametros = Consulta(QStringLiteral("select coalesce(KM_AGENDA_CLIENTE, 0), "
                                                      "coalesce(DIAS_AGENDA_CLIENTE, 0), coalesce(DIAS_ANT_TROCA, 0), "
                                                      "coalesce(KM_ANT_TROCA, 0) from CAC_PARAMETRO where EMPRESA = "
                                                      ":EMPRESA and REVENDA = :REVENDA"),
                                       ChaveRevenda(pEmpresa, PRevenda));
    // A branch without a parameter row works with zero margins, the same as one whose columns are
    // null.
    const double kmAgenda = parametros.IsEmpty() ? 0 : parametros.Fields(0).AsFloat();
    const double diasAgenda = parametros.IsEmpty() ? 0 : parametros.Fields(1).AsFloat();
    const double diasAnt = parametros.IsEmpty() ? 0 : parametros.Fields(2).AsFloat();
    const double kmAnt = parametros.IsEmpty() ? 0 : parametros.Fields(3).AsFloat();
    parametros.Close();

    // The rows kept, each as its values, with the decision: due ("N") or grouped ("S").
    struct TLinha {
        // A copy of the whole row in field order, since the source cursor moves on while the rows
        // wait to be sorted.
        QVariantList valores;
        qint64 cliente;
        QString agrupa;
    };
    std::vector<TLinha> linhas;
    const int ano = YearOf(Date());
    const TDateTime agora = Now();
    const int campoAgrupa = a.FieldByName(QStringLiteral("AGRUPA")).Index();
    for (a.First(); !a.Eof(); a.Next()) {
        if (a.FieldByName(QStringLiteral("PERIODO_TROCA")).AsInteger() == 0) {
            continue;
        }
        const double p = a.FieldByName(QStringLiteral("PROXIMO_PERIODO_TROCA")).AsString().trimmed().toDouble();
        // Counts all vehicles the customer owns. With a single one there is nothing to group with,
        // so a vehicle that is not yet due is dropped.
        const bool variosVeiculos = a.FieldByName(QStringLiteral("QTD_VEICULOS")).AsInteger() >= 2;
        const QString tipo = a.FieldByName(QStringLiteral("TIPO_PERIODO")).AsString().left(1);
        // Starts as due and kept; the branches below only change that. A type other than F, K or V
        // therefore stays due.
        QString decisao = QStringLiteral("N");
        bool mantem = true;
        if (tipo == QLatin1String("F")) {
            const int fabricacao = a.FieldByName(QStringLiteral("ANO_FABRICACAO")).AsInteger();
            if (ano > fabricacao + std::trunc((p + diasAnt) / 365)) {
                mantem = variosVeiculos && ano <= fabricacao + std::trunc((p + diasAgenda + diasAnt) / 365);
                decisao = QStringLiteral("S");
            }
        } else if (tipo == QLatin1String("K")) {
            const double km = a.FieldByName(QStringLiteral("KM_ATUAL")).AsFloat();
            // With a period of 50,000 km, a lead of 1,000 and a grouping margin of 5,000: at
            // 49,200 km the sum is 50,200, so the vehicle is due. At 45,000 km it is not, but
            // 51,000 with the margin reaches the period, so it can join another vehicle's contact.
            // At 40,000 km the sum is 46,000 and it is dropped.
            if (km + kmAnt < p) {
                mantem = variosVeiculos && km + kmAgenda + kmAnt >= p;
                decisao = QStringLiteral("S");
            }
        } else if (tipo == QLatin1String("V")) {
            const double venda = a.FieldByName(QStringLiteral("DTA_VENDA")).AsDateTime();
            if (agora < venda + p - diasAnt) {
                mantem = variosVeiculos && agora >= venda + (p + diasAgenda) - diasAnt;
                decisao = QStringLiteral("S");
            }
        }
        if (!mantem) {
            continue;
        }
        TLinha linha{{}, a.FieldByName(QStringLiteral("CLIENTE")).AsLargeInt(), decisao};
        for (int i = 0; i < a.FieldCount(); ++i) {
            linha.valores.append(a.Fields(i).Value());
        }
        // The copied value is still the initial "N", so the decision has to be written over it.
        linha.valores[campoAgrupa] = decisao;
        linhas.push_back(std::move(linha));
    }
    // A customer's due vehicles come before its grouped ones.
    std::stable_sort(linhas.begin(), linhas.end(), [](const TLinha& x, const TLinha& y) {
        // "N" sorts before "S", which is what puts due vehicles first. The stable sort keeps the
        // query's order among equals, so the same data gives the same leading vehicle.
        return x.cliente != y.cliente ? x.cliente < y.cliente : x.agrupa < y.agrupa;
    });

    TClientDataSet b;
    // Loaded only for its field layout, then emptied. Sharing the packet with a is what lets
    // positions taken from a be used on b and on the stored values.
    b.SetData(pcdsPerTroca);
    b.SetLogChanges(false);
    b.EmptyDataSet();
    const int campoChassi = a.FieldByName(QStringLiteral("CHASSI")).Index();
    const int campoModelo = a.FieldByName(QStringLiteral("MODELO")).Index();
    // No customer yet. It changes only when a row is created, so it names the customer of b's
    // current row.
    qint64 clienteAtual = -1;
    for (const TLinha& linha : linhas) {
        const QString chassi = linha.valores.at(campoChassi).toString();
        const QString peca = QStringLiteral(" - Chassi: ") + chassi + QStringLiteral(" Modelo : ") +
                             linha.valores.at(campoModelo).toString() + QLatin1Char('\n');
        const QString agrupado = QuotedStr(chassi) + QStringLiteral(", ");
        // With the sort, a customer whose first row is "S" has no due vehicle, and all its rows
        // are skipped because clienteAtual stays unchanged. A customer with N, N and S gets one
        // row from the first, and the other two are merged into it.
        if (linha.cliente != clienteAtual) {
            if (linha.agrupa != QLatin1String("N")) {
                continue;  // grouped vehicles only follow a due one of the same customer
            }
            clienteAtual = linha.cliente;
            b.Append();
            // The first due vehicle gives the row its chassis and period, and these are what the
            // contact will carry.
            for (int i = 0; i < b.FieldCount(); ++i) {
                b.Fields(i).SetValue(linha.valores.at(i));
            }
            b.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(peca);
            b.FieldByName(QStringLiteral("CHASSI_AGRUPADO")).SetAsString(agrupado);
            b.Post();
            continue;
        }
        // After Post the cursor stays on the row just written, so these reads and the edit below
        // act on the current customer's row.
        const QString descricao = b.FieldByName(QStringLiteral("DESCRICAO")).AsString() + peca;
        // Keeps the text under the column's 2000 characters. A vehicle's text is longer than its
        // quoted chassis, so this normally bounds the chassis list too: with 17-character chassis
        // and 10-character models, each adds 49 characters here and 21 there. A vehicle over the
        // limit enters neither column, so it is not stamped and remains a candidate for a later
        // run.
        if (descricao.size() > 1900) {
            continue;
        }
        b.Edit();
        b.FieldByName(QStringLiteral("DESCRICAO")).SetAsString(descricao);
        b.FieldByName(QStringLiteral("CHASSI_AGRUPADO"))
            .SetAsString(b.FieldByName(QStringLiteral("CHASSI_AGRUPADO")).AsString() + agrupado);
        b.Post();
    }
    pcdsPerTroca = b.Data();
    return true;
}
