/*
 * Client data module that writes the change audit and the error log, offers helpers for codes,
 * dates and SQL text, and forwards the rest to its server module. An audited change goes from a
 * dataset event, before a post or after a delete, to GravaLogAlteracao, which collects the changed
 * fields, takes a number, and writes a header and then the items under it. A dataset describes its
 * own audit through its aggregates: the first one's name is the table, and those with "CHAVE:"
 * list the key fields. The audit relies on the global dmConexao, dmGeral and Aplicacao; most
 * forwarders need the server module that the constructor creates.
 */
#include "modules/general/functions/udmFuncoesGerais.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <bit>
#include <cmath>
#include <limits>

#include "core/messages/QORUtilsMensagens.h"
#include "core/sql/QORUtilsSQLClausulas.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"

// Points to the instance constructed last.
TdmFuncoesGerais* dmFuncoesGerais = nullptr;

// Tells whether a field kept its value, before the cost of making texts. Two empty values, invalid
// or null, are the same and one empty value is not. Values of different types count as changed
// even when they read alike, such as an integer 1 and a double 1; the comparison of texts in
// Auditavel then settles those.
bool MesmoValorAuditado(const QVariant& a, const QVariant& b) {
    const bool nulo = !a.isValid() || a.isNull();
    if (nulo || !b.isValid() || b.isNull()) {
        return nulo && (!b.isValid() || b.isNull());
    }
    if (a.metaType() != b.metaType()) {
        return false;
    }
    // Doubles are compared bit by bit, so a NaN equals an identical NaN. 0.0 and -0.0 differ here,
    // which does no harm: TextoAuditado writes "0" for both and Auditavel drops the pair.
    if (a.metaType().id() == QMetaType::Double) {
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    }
    return a == b;
}

namespace {

// Longest text that is logged, counted in QString characters. A field whose old or new text has
// 401 is left out whole, not cut to fit.
constexpr int kMaxValorAuditado = 400;
// Bound parameters per statement stay well inside what the engine takes.
constexpr size_t kItensLogPorComando = 50;

// What the audit and the look-ups need of the general module, in one place.
qint64 ProximoNumeroLogCadastros() {
    const QString tabela = QStringLiteral("GER_LOG_CADASTROS");
    const QString campo = QStringLiteral("LOG_CADASTROS");
    // Inside a transaction the number is asked for with the connection as an argument, the same
    // connection on which the audit statements then run.
    if (dmConexao->EmTransacao()) {
        return dmGeral->BuscaProximoNumeroTran(dmConexao->SQLConnection, 1, 1, tabela, campo, 1);
    }
    return dmGeral->BuscaProximoNumero(1, 1, tabela, campo, 1);
}

// The audit header's time, to the second as the database kind's time literal took it; bound as a
// value, so the header's statement is the same for every moment and prepared once.
// An invoice's clock stands still while it is written: a moment already cut is not cut again.
TDateTime HoraDoCabecalhoLog() {
    // NaN is unequal to everything, itself included, so the first call of each thread is sure to
    // fill cortada.
    thread_local TDateTime lida = std::numeric_limits<double>::quiet_NaN();
    thread_local TDateTime cortada = 0;
    const TDateTime agora = dmGeral->DataHoraBD(false, true);
    if (agora != lida) {
        // The milliseconds are dropped: 10:15:30.250 becomes 10:15:30.000. lida keeps the moment
        // as it was read, because a comparison with the cut one would fail for readings that have
        // milliseconds and the cached value would not be reused.
        int ano, mes, dia, hora, minuto, segundo, milesimo;
        DecodeDateTime(agora, ano, mes, dia, hora, minuto, segundo, milesimo);
        cortada = EncodeDateTime(ano, mes, dia, hora, minuto, segundo, 0);
        lida = agora;
    }
    return cortada;
}

// The message callback that the server calls receive, or null while there is no general module.
// The pointer is borrowed: the general module keeps the object, so it must not be deleted or kept
// beyond that module's life.
TJSONCallback* MensagemGeral() {
    return dmGeral ? dmGeral->cbMensagemGeral.get() : nullptr;
}

// Copies the text without the given character and keeps the order of the rest: "12.345.678"
// without the point gives "12345678".
QString Removendo(const QString& codigo, QChar removido) {
    QString resultado;
    resultado.reserve(codigo.size());
    for (const QChar c : codigo) {
        if (c != removido) {
            resultado.append(c);
        }
    }
    return resultado;
}

// The key text of the "CHAVE:" aggregates of declaracao, read from valores' current record.
QString ChaveDosAgregados(const TClientDataSet& declaracao, const TDataSet& valores) {
    // An aggregate named "CHAVE:EMPRESA;REVENDA" and a record holding 1 and 2 give "1-2". Several
    // such aggregates add their fields in order to the same key. The two datasets are separate
    // parameters because, after a delete, the names are on the original dataset and the values in
    // its change log.
    QStringList partes;
    for (int i = 0; i < declaracao.Aggregates.Count(); ++i) {
        const QString nome = declaracao.Aggregates[i].Name;
        if (!nome.contains(QStringLiteral("CHAVE:"))) {
            continue;
        }
        for (const QString& parte : Copy(nome, Pos(QStringLiteral(":"), nome) + 1).split(QLatin1Char(';'))) {
            const QString campo = Trim(parte);
            // An empty part ends the list of this aggregate, so a closing ";" adds no empty piece
            // to the key. Names after a double ";" are not read either.
            if (campo.isEmpty()) {
                break;
            }
            partes.append(valores.FieldByName(campo).AsString());
        }
    }
    return partes.join(QLatin1Char('-'));
}

// A value as the audit writes it: the field's own text of it. Most amounts are whole hundredths, whose
// text is written from them; it is the general conversion's text (fifteen significant digits, trailing
// zeros dropped), without its scientific formatting.
QString TextoAuditado(const TField& campo, const QVariant& valor) {
    const TFieldType tipo = campo.DataType();
    const bool flutuante = tipo == ftFloat || tipo == ftCurrency || tipo == ftBCD || tipo == ftFMTBcd;
    if (!flutuante || valor.metaType().id() != QMetaType::Double || valor.isNull()) {
        return campo.ValueToString(valor);
    }
    const double numero = valor.toDouble();
    // Written as a negation so that NaN, for which the comparison is false, also goes to the
    // general conversion. Below 1e13 the hundredths stay under 1e15, which fits a qint64 and which
    // a double holds exactly.
    if (!(std::fabs(numero) < 1e13)) {
        return campo.ValueToString(valor);
    }
    const qint64 centesimos = std::llround(numero * 100);
    // Dividing back shows whether the value really is a whole number of hundredths. 12.5 becomes
    // 1250 and returns as 12.5, so it goes on; 0.125 is rounded to 13 and returns as 0.13, so it
    // takes the general conversion.
    if (static_cast<double>(centesimos) / 100 != numero) {
        return campo.ValueToString(valor);
    }
    // The sign is written apart because the whole part can lose it: -0.5 is -50 hundredths, whose
    // whole part is 0, and the text must still begin with a minus.
    const quint64 absoluto = centesimos < 0 ? quint64(-centesimos) : quint64(centesimos);
    QString texto = centesimos < 0 ? QStringLiteral("-") : QString();
    texto += QString::number(absoluto / 100);
    // 1200 hundredths give "12" with no separator. 1250 give "12", the separator and "5", the last
    // zero dropped. 1205 give "12", the separator and "05", where the zero in front has to stay.
    if (const quint64 fracao = absoluto % 100; fracao != 0) {
        texto += FormatSettings().DecimalSeparator;
        texto += QLatin1Char(char('0' + fracao / 10));
        if (fracao % 10 != 0) {
            texto += QLatin1Char(char('0' + fracao % 10));
        }
    }
    return texto;
}

// One field of an audited change, with its texts before and after. An insert leaves antigo empty
// and a delete leaves novo empty.
struct TItemLog {
    QString campo;
    QString antigo;
    QString novo;
};

// A field's texts are logged unless too long to keep or the same.
bool Auditavel(const QString& antigo, const QString& novo) {
    // Inserts and deletes pass an empty text for the side they lack, so the last test also drops
    // the fields that were empty on the other side.
    return antigo.size() <= kMaxValorAuditado && novo.size() <= kMaxValorAuditado && antigo != novo;
}

// An insert logs one field: the department of an attendance, else the first with a value.
std::vector<TItemLog> ItemDaInclusao(const TDataSet& dataSet, bool atendimento) {
    // Walks the fields in dataset order and returns at the first one that passes. For an
    // attendance only DEPARTAMENTO is considered: when its text is empty or too long the list
    // comes back empty, and GravaLogAlteracao then writes nothing, not even a header.
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField& campo = dataSet.Fields(i);
        if (!campo.IsDataField() || (atendimento && campo.FieldName() != QLatin1String("DEPARTAMENTO"))) {
            continue;
        }
        const std::optional<QVariant> valor = campo.NewValue();
        QString novo = valor ? TextoAuditado(campo, *valor) : QString();
        if (Auditavel(QString(), novo)) {
            return {{campo.FieldName(), QString(), std::move(novo)}};
        }
    }
    return {};
}

// A delete logs what every field held.
std::vector<TItemLog> ItensDaExclusao(const TDataSet& dataSet) {
    std::vector<TItemLog> itens;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField& campo = dataSet.Fields(i);
        if (!campo.IsDataField()) {
            continue;
        }
        QString antigo = TextoAuditado(campo, campo.OldValue());
        if (Auditavel(antigo, QString())) {
            itens.push_back({campo.FieldName(), std::move(antigo), QString()});
        }
    }
    return itens;
}

// An edit logs the fields whose value changed. Most fields of an edit of a wide row are not even
// assigned: only the others are read, and an assigned field that kept its value makes no texts.
std::vector<TItemLog> ItensDaAlteracao(const TDataSet& dataSet) {
    std::vector<TItemLog> itens;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField& campo = dataSet.Fields(i);
        if (!campo.IsDataField() || !dataSet.MayHaveChanged(campo)) {
            continue;
        }
        const QVariant valorAntigo = campo.OldValue();
        const std::optional<QVariant> valorNovo = campo.NewValue();
        // Only a field that has a new value can be dropped here. One without it goes on with an
        // empty new text, so an old content of "10" is logged as changed from "10" to empty.
        if (valorNovo && MesmoValorAuditado(valorAntigo, *valorNovo)) {
            continue;
        }
        QString antigo = TextoAuditado(campo, valorAntigo);
        QString novo = valorNovo ? TextoAuditado(campo, *valorNovo) : QString();
        if (Auditavel(antigo, novo)) {
            itens.push_back({campo.FieldName(), std::move(antigo), std::move(novo)});
        }
    }
    return itens;
}

// The names of the bound values of a statement's rows, row by row, and the statement of each
// number of rows: both made once, the values travel bound.
struct TLinhaItensLog {
    QString log, campo, anterior, atual, chave;
};

// Rows count from 0 and the names from 1, so row 0 gives LOG_CADASTROS1, CAMPO1 and so on. The
// number keeps the names apart within one statement. linha must be below kItensLogPorComando, as
// the index is not checked.
const TLinhaItensLog& NomesDaLinha(size_t linha) {
    static const std::vector<TLinhaItensLog> nomes = [] {
        std::vector<TLinhaItensLog> todos;
        for (size_t i = 1; i <= kItensLogPorComando; ++i) {
            const QString n = QString::number(i);
            todos.push_back({QStringLiteral("LOG_CADASTROS") + n, QStringLiteral("CAMPO") + n,
                             QStringLiteral("VALOR_ANTERIOR") + n, QStringLiteral("VALOR_ATUAL") + n,
                             QStringLiteral("CONTEUDO_CHAVE") + n});
        }
        return todos;
    }();
    return nomes[linha];
}

// Builds the insert for a given number of rows at its first use and keeps it. The list has one
// place more than the largest batch, so the number of rows is itself the index; it must lie
// between 1 and kItensLogPorComando. Two rows give "(:LOG_CADASTROS1, :CAMPO1, ...),
// (:LOG_CADASTROS2, :CAMPO2, ...)".
const QString& ComandoItensLog(size_t linhas) {
    static std::vector<QString> comandos(kItensLogPorComando + 1);
    QString& comando = comandos[linhas];
    if (comando.isEmpty()) {
        QStringList valores;
        for (size_t i = 0; i < linhas; ++i) {
            const TLinhaItensLog& nome = NomesDaLinha(i);
            valores << QStringLiteral("(:%1, :%2, :%3, :%4, :%5)")
                           .arg(nome.log, nome.campo, nome.anterior, nome.atual, nome.chave);
        }
        comando = QStringLiteral(
                      " insert into GER_LOG_CADASTROS_ITENS    (LOG_CADASTROS, CAMPO, VALOR_ANTERIOR, "
                      "VALOR_ATUAL, CONTEUDO_CHAVE) values ") +
                  valores.join(QStringLiteral(", "));
    }
    return comando;
}

// An audit statement runs on the connection with its kept values. A refused one goes the usual
// way once more, so that its failure is logged and told as any other statement's is.
bool ExecutaLog(const QString& comando, const TParams& valores) {
    // False can come only from the second attempt. An exception raised by that attempt is not
    // caught here and reaches the caller.
    try {
        dmConexao->SQLConnection->Execute(comando, &valores);
        return true;
    } catch (const Exception&) {
        return dmConexao->ExecutaDML(comando, false, &valores);
    }
}

// The bound values of the statement of each number of rows, made once a thread and refilled: their names
// stay the same texts, so the engine finds its placeholders' order again at once.
TParams& ValoresItensLog(size_t linhas) {
    // The list returned is shared by the calls of one thread with the same number of rows. The
    // caller has to run its statement before asking for that size again, since the next use
    // overwrites the values.
    thread_local std::vector<TParams> valores(kItensLogPorComando + 1);
    TParams& lista = valores[linhas];
    if (lista.Count() == 0) {
        for (size_t i = 0; i < linhas; ++i) {
            const TLinhaItensLog& nome = NomesDaLinha(i);
            // GravaItensLog refills these five by position, not by name. A change in their order
            // must be made there as well, or texts would land in the wrong columns.
            lista.CreateParam(ftLargeint, nome.log);
            lista.CreateParam(ftString, nome.campo);
            lista.CreateParam(ftString, nome.anterior);
            lista.CreateParam(ftString, nome.atual);
            lista.CreateParam(ftString, nome.chave);
        }
    }
    return lista;
}

// The changed fields of one audited change. The embedded engine takes them in statements of many
// rows (their order kept); a server kind, or a batch the engine refused, one statement per field,
// so each field that can be written still is.
void GravaItensLog(qint64 numero, const QString& chave, const std::vector<TItemLog>& itens) {
    // Writes the items from de up to, but not including, ate in one statement. k runs through the
    // bound values five per item, so the second item starts at position 5.
    auto grava = [&](size_t de, size_t ate) {
        TParams& valores = ValoresItensLog(ate - de);
        int k = 0;
        for (size_t i = de; i < ate; ++i) {
            valores[k++].SetAsInteger(numero);
            valores[k++].SetAsString(itens[i].campo);
            valores[k++].SetAsString(itens[i].antigo);
            valores[k++].SetAsString(itens[i].novo);
            valores[k++].SetAsString(chave);
        }
        return ExecutaLog(ComandoItensLog(ate - de), valores);
    };
    const bool variasLinhas = dmConexao->SQLConnection && dmConexao->SQLConnection->Embedded();
    // On the embedded engine 120 items go as batches of 50, 50 and 20.
    for (size_t de = 0; de < itens.size(); de += kItensLogPorComando) {
        const size_t ate = std::min(itens.size(), de + kItensLogPorComando);
        // A batch that fails falls through to the loop below, so one refused field does not take
        // the others of its batch with it. A batch of a single item skips this attempt, because
        // the loop would only repeat the same statement.
        if (variasLinhas && ate - de > 1 && grava(de, ate)) {
            continue;
        }
        for (size_t i = de; i < ate; ++i) {
            grava(i, i + 1);
        }
    }
}

// The seven placeholders stand in the same order as the list in GravaCabecalhoLog, which is filled
// by position. A new column needs its place in both.
const QString kComandoCabecalhoLog = QStringLiteral(
    " insert into GER_LOG_CADASTROS    (LOG_CADASTROS                 ,EMPRESA           "
    "            ,REVENDA                       ,USUARIO                       ,DTA_ALTERACAO"
    "                 ,TIPO_ALTERACAO                ,TABELA)                        values"
    "                        ( :LOG_CADASTROS   , :EMPRESA   , :REVENDA   , :USUARIO   , "
    ":DTA_ALTERACAO   , :TIPO_ALTERACAO   , :TABELA)");

// The audit header, its values refilled in a list made once a thread.
void GravaCabecalhoLog(qint64 numero, int empresa, int revenda, const QString& tipo, const QString& tabela) {
    // Names and types are set once per thread; each call then replaces all seven values, so
    // nothing of an earlier header remains. The company and branch come from the caller, while the
    // user is the one of the running session.
    thread_local TParams cabecalho{
        {ftLargeint, QStringLiteral("LOG_CADASTROS")}, {ftInteger, QStringLiteral("EMPRESA")},
        {ftInteger, QStringLiteral("REVENDA")},        {ftInteger, QStringLiteral("USUARIO")},
        {ftDateTime, QStringLiteral("DTA_ALTERACAO")}, {ftString, QStringLiteral("TIPO_ALTERACAO")},
        {ftString, QStringLiteral("TABELA")}};
    cabecalho[0].SetAsInteger(numero);
    cabecalho[1].SetAsInteger(empresa);
    cabecalho[2].SetAsInteger(revenda);
    cabecalho[3].SetAsInteger(Aplicacao->Usuario);
    cabecalho[4].SetAsDateTime(HoraDoCabecalhoLog());
    cabecalho[5].SetAsString(tipo);
    cabecalho[6].SetAsString(tabela);
    ExecutaLog(kComandoCabecalhoLog, cabecalho);
}

}  // namespace

// The datasets exist and the global pointer is set before SetaConexao creates the server module,
// so code reached from there can already find both.
TdmFuncoesGerais::TdmFuncoesGerais(QObject* owner) : TDataModuleClient(owner) {
    CriaComponentes();
    dmFuncoesGerais = this;
    bPbMontaSQLMostraMarca = false;
    FApenasConfirmaMultiSelecaoRegistros = false;
    FTextoJanela.clear();
    SetaConexao(Aplicacao);
}

TdmFuncoesGerais::~TdmFuncoesGerais() {
    // A newer instance may have taken over the pointer, and destroying an older one must not clear
    // it.
    if (dmFuncoesGerais == this) {
        dmFuncoesGerais = nullptr;
    }
}

void TdmFuncoesGerais::CriaComponentes() {
    cdsAux = ClientDataSet(QStringLiteral("cdsAux"));
    cdsAux->PacketRecords = 20;
    UsaHandlersPadrao(*cdsAux);
    cdsAux2 = ClientDataSet(QStringLiteral("cdsAux2"));
    sdsAux = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAux"));
    sdsAux2 = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsAux2"));
    sdsFordAux = ClientDataSet<TSQLDataSetVorn>(QStringLiteral("sdsFordAux"));
    cdsRateio = ClientDataSet(QStringLiteral("cdsRateio"));
    cdsRateio->PacketRecords = 20;
    UsaHandlersPadrao(*cdsRateio);
    cdsFordFacil = ClientDataSet(QStringLiteral("cdsFordFacil"));
    cdsFordSEIS = ClientDataSet(QStringLiteral("cdsFordSEIS"));
    // The two datasets take the same four integer parameters. Creating them here lets callers set
    // the values by name without declaring them first.
    for (TClientDataSet* ford : {cdsFordFacil, cdsFordSEIS}) {
        for (const char* nome : {"Empresa", "Revenda", "Contato", "Providencia"}) {
            ford->Params.CreateParam(ftInteger, QString::fromLatin1(nome));
        }
        UsaHandlersPadrao(*ford);
    }
    cdsEnviaSMS = ClientDataSet(QStringLiteral("cdsEnviaSMS"));
    cdsEmailSMS = ClientDataSet(QStringLiteral("cdsEmailSMS"));
    for (TClientDataSet* sms : {cdsEnviaSMS, cdsEmailSMS}) {
        sms->Params.CreateParam(ftInteger, QStringLiteral("Empresa"));
        sms->Params.CreateParam(ftInteger, QStringLiteral("Revenda"));
        UsaHandlersPadrao(*sms);
    }
    cdsMovtoItemSubstituido = ClientDataSet(QStringLiteral("cdsMovtoItemSubstituido"));
    cdsMovtoCapaSubstituido = ClientDataSet(QStringLiteral("cdsMovtoCapaSubstituido"));
    cdsCamposArquivo = ClientDataSet(QStringLiteral("cdsCamposArquivo"));
    DtsCamposArquivo = new TDataSource(this);
    DtsCamposArquivo->setObjectName(QStringLiteral("DtsCamposArquivo"));
    // The source can be linked only after cdsCamposArquivo has been created, just above.
    DtsCamposArquivo->SetDataSet(cdsCamposArquivo);
    cdsPlanilhaExcel = ClientDataSet(QStringLiteral("cdsPlanilhaExcel"));
    cdsParametrosRel = ClientDataSet(QStringLiteral("cdsParametrosRel"));
    // Only the columns are declared here. This method does not call CreateDataSet for the report
    // datasets, as CriaDatasetPlanilhaExcel does for the spreadsheet one.
    cdsParametrosRel->FieldDefs.Add(QStringLiteral("NOME_CAMPO"), ftString, 50);
    cdsParametrosRel->FieldDefs.Add(QStringLiteral("VALOR_CAMPO"), ftString, 4000);
    cdsRelCheckListInspecao = ClientDataSet(QStringLiteral("cdsRelCheckListInspecao"));
    cdsRelCheckListInspecao->FieldDefs.Add(QStringLiteral("ORDEM"), ftInteger);
    cdsRelCheckListInspecao->FieldDefs.Add(QStringLiteral("DES_CHECKLIST"), ftString, 400);
}

// A library that is missing or refuses the database version ends the program, as in the general
// module.
void TdmFuncoesGerais::SetaConexao(QObject*) {
    dmFuncoesGeraisServer = CriaServidorPar<TdmFuncoesGeraisServer>();
    QString versaoDll;
    try {
        // A refusal shows up in two ways: a false result, where versaoDll supplies the library
        // version for the message, or an exception, whose own text is shown. Both end the program.
        if (!dmFuncoesGeraisServer->CriadmServer(versaoDll)) {
            ExibeMensagem(QStringLiteral("Versão da DLL VIVarevovEdivad01.dll ") + versaoDll +
                              QStringLiteral(" incompatível com banco versão ") +
                              (Aplicacao ? Aplicacao->VersaoBD : QString()),
                          mtError, {mbOK});
            TerminaAplicacao();
        }
    } catch (const Exception& e) {
        ExibeMensagem(e.Message(), mtError, {mbOK});
        TerminaAplicacao();
    }
    // EmpresaA is a number and RevendaA a text, hence the two forms of -1. Each call that gets
    // this far resets them.
    EmpresaA = -1;
    RevendaA = QStringLiteral("-1");
}

// ---- change audit and error log ----

void TdmFuncoesGerais::GravaLogAlteracao(TDataSet& DataSet, const QString& sPfTabela, const QString& sPfChave,
                                         const QString& sPfTipo, int pEmpresa, int pRevenda) {
    // -1 stands for the session's current value. Company and branch are replaced independently, so
    // a caller may give one and leave the other to the session.
    if (pEmpresa == -1) {
        pEmpresa = Aplicacao->Empresa;
    }
    if (pRevenda == -1) {
        pRevenda = Aplicacao->Revenda;
    }
    // "I" is an insert and "E" a delete; whatever else arrives is treated as an edit, for which
    // the event handler below passes "A". The type is written to the header as received.
    const std::vector<TItemLog> itens =
        sPfTipo == QLatin1String("I")   ? ItemDaInclusao(DataSet, sPfTabela == QLatin1String("OFI_ATENDIMENTO"))
        : sPfTipo == QLatin1String("E") ? ItensDaExclusao(DataSet)
                                        : ItensDaAlteracao(DataSet);
    // This must come before the number is taken: a post that changed nothing then uses up no
    // number and leaves no header without items.
    if (itens.empty()) {
        return;
    }
    const qint64 numero = ProximoNumeroLogCadastros();
    GravaCabecalhoLog(numero, pEmpresa, pRevenda, sPfTipo, sPfTabela);
    GravaItensLog(numero, sPfChave, itens);
}

void TdmFuncoesGerais::GravaLogAlteracaoBeforePost(TDataSet& DataSet) {
    auto* cds = qobject_cast<TClientDataSet*>(&DataSet);
    // Auditing is opted into by naming the first aggregate after the table. A dataset that is of
    // another class, has no aggregates or leaves that name empty is passed over silently.
    if (!cds || cds->Aggregates.Count() == 0 || cds->Aggregates[0].Name.isEmpty()) {
        return;
    }
    // The state has to be read before the post, while it still tells an edit from an insert. The
    // key is also taken from the record at this point, so a key field that gets its value only
    // later is logged as it stands now.
    if (cds->State() == dsEdit || cds->State() == dsInsert) {
        GravaLogAlteracao(*cds, cds->Aggregates[0].Name, ChaveDosAgregados(*cds, *cds),
                          cds->State() == dsEdit ? QStringLiteral("A") : QStringLiteral("I"), -1, -1);
    }
}

// The dataset already stands on another record after a delete: the deleted one is read back from
// the change log, where it waits to be applied.
void TdmFuncoesGerais::GravaLogAlteracaoAfterDelete(TDataSet& DataSet) {
    auto* cds = qobject_cast<TClientDataSet*>(&DataSet);
    if (!cds || cds->State() != dsBrowse || cds->Aggregates.Count() == 0 ||
        cds->Aggregates[0].Name.isEmpty()) {
        return;
    }
    TClientDataSet excluidos;
    excluidos.OpenDelta(cds->Delta());
    // The walk goes backwards and stops at the first deleted record it meets. When earlier deletes
    // are still waiting in the log, only the one nearest the end is written, and the others are
    // not logged a second time.
    for (excluidos.Last(); !excluidos.Bof(); excluidos.Prior()) {
        if (excluidos.UpdateStatus() == usDeleted) {
            // The table and key names come from cds, since the local dataset opened on the log was
            // given no aggregates; the values come from the deleted record.
            GravaLogAlteracao(excluidos, cds->Aggregates[0].Name, ChaveDosAgregados(*cds, excluidos),
                              QStringLiteral("E"), -1, -1);
            return;
        }
    }
}

bool TdmFuncoesGerais::GravaLogErro(int PUsuario, const QString& PFormulario, const QString& PEMessage,
                                    const QString& PSQL, const QString& PMensagem, int PEmpresa, int PRevenda,
                                    const QString& pVornDMS) {
    // The statement is built as text, so each value needs its SQL form. A text that is empty or
    // only spaces becomes null without quotes; other texts are quoted, with the apostrophes inside
    // them doubled.
    auto textoOuNulo = [](const QString& texto) {
        return Trim(texto).isEmpty() ? QStringLiteral("null") : QuotedStr(texto);
    };
    // Company and branch are written as a pair or not at all: company 3 with branch 0 gives null
    // for both.
    const bool semRevenda = PEmpresa < 1 || PRevenda < 1;
    const QString empresa = semRevenda ? QStringLiteral("null") : IntToStr(PEmpresa);
    const QString revenda = semRevenda ? QStringLiteral("null") : IntToStr(PRevenda);
    // pVornDMS goes through QuotedStr directly, so an empty one is written as a quoted empty text
    // and not as null like the other texts. The result is that of ExecutaDML.
    return dmConexao->ExecutaDML(
        QStringLiteral(
            "insert into GER_LOG_ERRO (USUARIO,    DTA_ERRO,   FORMULARIO, EMESSAGE,   SQL,        MENSAGEM,"
            "   EMPRESA,    REVENDA,    VORN_DMS)   values (") +
            IntToStr(PUsuario) + QStringLiteral(", ") +
            DataHoraPSql(Aplicacao->BancoDados, Aplicacao->DataHora(false, true)) + QStringLiteral(", ") +
            textoOuNulo(PFormulario) + QStringLiteral(", ") + textoOuNulo(PEMessage) + QStringLiteral(", ") +
            textoOuNulo(PSQL) + QStringLiteral(", ") + textoOuNulo(PMensagem) + QStringLiteral(", ") +
            empresa + QStringLiteral(", ") + revenda + QStringLiteral(", ") + QuotedStr(pVornDMS) +
            QStringLiteral(" )"),
        false);
}

// ---- code cleaners and form helpers ----

QString TdmFuncoesGerais::RetiraZeros(const QString& Codigo) {
    qsizetype inicio = 0;
    // Stopping one short of the end keeps the last digit: "00120" gives "120" and "000" gives "0".
    // The size is signed, so for an empty text the limit is -1 and the loop does not start.
    while (inicio < Codigo.size() - 1 && Codigo[inicio] == QLatin1Char('0')) {
        ++inicio;
    }
    return Codigo.mid(inicio);
}

QString TdmFuncoesGerais::RetiraBarras(const QString& Codigo) {
    return Removendo(Codigo, QLatin1Char('/'));
}

QString TdmFuncoesGerais::RetiraEspacos(const QString& Codigo) {
    return Removendo(Codigo, QLatin1Char(' '));
}

QString TdmFuncoesGerais::RetiraPontos(const QString& Codigo) {
    return Removendo(Codigo, QLatin1Char('.'));
}

QString TdmFuncoesGerais::Retiratraco(const QString& Codigo) {
    return Removendo(Codigo, QLatin1Char('-'));
}

bool TdmFuncoesGerais::ProcuraStringEmString(const QString& pCampo, const QString& pCaracter) {
    // pCaracter is searched for as one piece: "ab" is found only where the two letters stand
    // together. True means that it was found and the user has already been warned, so the caller
    // needs no message of its own.
    if (Pos(pCaracter, pCampo) == 0) {
        return false;
    }
    ExibeMensagem(QStringLiteral("Campo não pode conter o(s) caracter(es) [%1].").arg(pCaracter), mtWarning,
                  {mbOK});
    return true;
}

// ---- utilities ----

QString TdmFuncoesGerais::DateTimeToSQLDateTime(TDateTime ADateTime, TDateOpc AOpc) {
    // A TDateTime counts days, so the time is added as a fraction of a day. The value should
    // therefore be a date without a time: 14:00 plus 23:59:59 would land on the next day at
    // 13:59:59. With the other options the moment is used as given.
    if (AOpc == doEndDay) {
        ADateTime += EncodeTime(23, 59, 59, 0);
    }
    return DataHoraPSql(Aplicacao->BancoDados, ADateTime);
}

TDateTime TdmFuncoesGerais::StrParaData(const QString& pTexto) {
    // Reads year, month and day by position, so "2024-03-15" and "2024/03/15" give the same date
    // and the separators are not checked. A part that is not a number falls back to 1980, 1 and 1:
    // an empty text gives 1 January 1980, and "2024" gives 1 January 2024. A number out of range,
    // such as month 13, is not replaced and goes to EncodeDate as it is.
    return EncodeDate(StrToIntDef(Copy(pTexto, 1, 4), 1980), StrToIntDef(Copy(pTexto, 6, 2), 1),
                      StrToIntDef(Copy(pTexto, 9, 2), 1));
}

QString TdmFuncoesGerais::SQLChaveComposta(const QString& PLista, const QString& PCampos,
                                           const QString& SeparadorCampos, const QString& SeparadorRegistros,
                                           const QString& PFormato) {
    // This and the next helper call static functions of the server class, so they do not depend on
    // the server module having been created.
    return TdmFuncoesGeraisServer::SQLChaveComposta(PLista, PCampos, SeparadorCampos, SeparadorRegistros,
                                                    PFormato);
}

QString TdmFuncoesGerais::SQLEmpresaRevenda(const QString& PListaEmpresas, const QString& PCampoEmpresa,
                                            const QString& PCampoRevenda, int Opcao,
                                            const QString& Separador) {
    return TdmFuncoesGeraisServer::SQLEmpresaRevenda(PListaEmpresas, PCampoEmpresa, PCampoRevenda, Opcao,
                                                     Separador);
}

bool TdmFuncoesGerais::VerificaMenuWeb(int iPfMenu, bool bPfAbreNavegador, int iPfMenuPai) {
    // This one goes to the general module and not to the server module, so dmGeral must exist.
    return dmGeral->VerificaMenuWebEAbreNavegador(iPfMenu, bPfAbreNavegador, iPfMenuPai);
}

void TdmFuncoesGerais::CriaDatasetPlanilhaExcel() {
    TClientDataSet& planilha = *cdsPlanilhaExcel;
    // Closing and clearing first lets the method run again for a new spreadsheet; otherwise a
    // second call would add the same columns and index once more.
    planilha.Close();
    planilha.FieldDefs.Clear();
    planilha.IndexDefs.Clear();
    const struct {
        const char* nome;
        TFieldType tipo;
        int tamanho;
    } campos[] = {
        {"WORKSHEET", ftString, 100}, {"CELULA", ftString, 10},        {"VALOR", ftString, 500},
        {"ALINHAMENTO", ftString, 3}, {"COR", ftInteger, 0},           {"NEGRITO", ftBoolean, 0},
        {"NOME_FONTE", ftString, 50}, {"TAMANHO_FONTE", ftInteger, 0}, {"COR_FONTE", ftInteger, 0},
        {"BORDA", ftBoolean, 0},      {"MERGE", ftBoolean, 0},         {"VERSAO_PLANILHA", ftString, 10},
    };
    for (const auto& campo : campos) {
        planilha.FieldDefs.Add(QString::fromLatin1(campo.nome), campo.tipo, campo.tamanho);
    }
    // The unique index allows one row per cell of a worksheet, so a caller that changes a cell
    // must find and edit its row instead of adding another. It also keeps the rows ordered by
    // worksheet and cell.
    planilha.IndexDefs.Add(QStringLiteral("CHAVE"), QStringLiteral("WORKSHEET;CELULA"), ixPrimary | ixUnique);
    planilha.SetIndexName(QStringLiteral("CHAVE"));
    planilha.CreateDataSet();
}

// ---- forwarders ----

void TdmFuncoesGerais::VerificaVersao(const QString& pVersao, const QString& pAplicacao) {
    // Without a name the running executable's file name is used, extension included and in upper
    // case, so Vendas.exe is checked as VENDAS.EXE. A name that is given goes on unchanged, and so
    // must already be in the form the server expects. The server takes the program first and the
    // version second, the reverse of this method.
    const QString programa = pAplicacao.isEmpty()
                                 ? UpperCase(QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                                 : pAplicacao;
    dmFuncoesGeraisServer->VerificaVersao(programa, pVersao);
}

QString TdmFuncoesGerais::BuscaAtributoTransacao(const QString& Transacao, const QString& Atributo,
                                                 bool ExibirMsgErro) {
    return dmFuncoesGeraisServer->BuscaAtributoTransacao(Transacao, Atributo, MensagemGeral(), ExibirMsgErro);
}

QString TdmFuncoesGerais::BuscaAtributoFonteFornecedora(double Fonte, const QString& Atributo,
                                                        bool ExibirMsgErro) {
    // The conversion goes through text instead of a cast, so 12.0 becomes "12" and then 12, while
    // 12.5 is refused by StrToInt with an exception and not silently cut to 12.
    const int fonte = StrToInt(FloatToStr(Fonte));
    return dmFuncoesGeraisServer->BuscaAtributoFonteFornecedora(fonte, Atributo, MensagemGeral(),
                                                                ExibirMsgErro);
}

double TdmFuncoesGerais::BuscaPercMargemLucro(int pEmpresa, int pRevenda, int pCliente, int PCodTributacao,
                                              const QString& pTipoTransacao, const QString& pUF,
                                              const QString& PNCM, const QString& PItemOriginal) {
    // Nothing is caught in this forwarder or in those that follow, so an exception from the server
    // module reaches the caller as it was raised.
    return dmFuncoesGeraisServer->BuscaPercMargemLucro(pEmpresa, pRevenda, pCliente, PCodTributacao,
                                                       pTipoTransacao, pUF, PNCM, PItemOriginal);
}

void TdmFuncoesGerais::PovoaUsa4CasasDecimais() {
    dmFuncoesGeraisServer->PovoaUsa4CasasDecimais();
}

QString TdmFuncoesGerais::VerificaEmpresaRevenda(const QString& sPfCampo, const QString& sPfEmpresaRevenda,
                                                 int iPfMenu, int iPfUsuario) {
    return dmFuncoesGeraisServer->VerificaEmpresaRevenda(sPfCampo, sPfEmpresaRevenda, iPfMenu, iPfUsuario);
}
