// SMS of the CRM in the general-functions server module: whether an event's SMS applies, the
// carrying contact of an event composed from the branch's letter templates, the SMS and e-mail
// follow-ups and the list of pending messages. Every value reaches SQL bound.

#include <nlohmann/json.hpp>

#include <QHash>

#include "core/messages/QORUtilsMensagens.h"
#include "core/utils/QORUtilsTexto.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/functions/udmFuncoesGeraisServer.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/sql/SQLConnection.h"
#include "platform/sql/SQLDataSet.h"
#include "platform/text/NumberText.h"

namespace {

// One row per event letter. Coluna has two uses: alone it names the on/off switch in
// CAC_PARAMETRO, and with the suffix it names the template column. An empty Coluna means the event
// has neither, and an empty Tag means the caller's text is not merged into a template.
struct TEventoSMS {
    QString Descricao;
    QString Coluna;  // the switch; with "_CARTA" the template number
    QString Tag;     // replaced by the caller's tag text
};

// The table is built once, on the first call, and the row is returned by value. An unknown letter
// gives a row of empty strings rather than an error, so callers have to test Coluna or Descricao
// for emptiness.
TEventoSMS EventoSMS(const QString& letra) {
    static const QHash<QString, TEventoSMS> kEventos = {
        {QStringLiteral("A"), {QStringLiteral("Abertura de O.S."), QStringLiteral("SMS_ABERTURA_OS"),
                               QStringLiteral("<NRO OS>")}},
        {QStringLiteral("I"), {QStringLiteral("Início de Serviço"), QStringLiteral("SMS_INICIO_OS"),
                               QStringLiteral("<NRO OS>")}},
        {QStringLiteral("C"), {QStringLiteral("Conclusão de O.S."), QStringLiteral("SMS_CONCLUSAO_OS"),
                               QStringLiteral("<NRO OS>")}},
        {QStringLiteral("P"), {QStringLiteral("Recebimento de Peça Requisitada"), QStringLiteral("SMS_PECA_REQ"),
                               QStringLiteral("<DES ITEM ESTOQUE>")}},
        {QStringLiteral("O"), {QStringLiteral("Orçamento"), QStringLiteral("SMS_ORCAMENTO"),
                               QStringLiteral("<NRO ORCAMENTO>")}},
        {QStringLiteral("S"), {QStringLiteral("Vencimento de Seguro"), QStringLiteral("SMS_SEGURO"),
                               QStringLiteral("<DTA VEN SEGURO>")}},
        {QStringLiteral("R"), {QStringLiteral("Revisão"), QStringLiteral("SMS_REVISAO"),
                               QStringLiteral("<DES REVISAO>")}},
        {QStringLiteral("N"), {QStringLiteral("Aniversário"), QStringLiteral("SMS_ANIVER"),
                               QStringLiteral("<DTA ANIVERSARIO>")}},
        {QStringLiteral("E"), {QStringLiteral("Recall"), QStringLiteral("SMS_RECALL"),
                               QStringLiteral("<DES RECALL>")}},
        {QStringLiteral("G"), {QStringLiteral("Agendamento da Oficina"), QStringLiteral("SMS_AGENDA"),
                               QStringLiteral("<DTA AGENDAMENTO>")}},
        {QStringLiteral("T"), {QStringLiteral("Entrega do veículo(Pós Venda)"), QStringLiteral("SMS_ENTREGA_VEI"),
                               QString()}},
        {QStringLiteral("M"), {QStringLiteral("Mala Direta"), QString(), QString()}},
    };
    return kEventos.value(letra);
}

// This list serves both as a piece of the select and as the index into its result, so a column's
// position here is its position in the row read by SMSConfigurado. A new event with a switch needs
// its column both here and in EventoSMS; without it here, SMSConfigurado answers false for that
// letter.
const QStringList& ColunasEventos() {
    static const QStringList kColunas = {
        QStringLiteral("SMS_ABERTURA_OS"), QStringLiteral("SMS_INICIO_OS"), QStringLiteral("SMS_CONCLUSAO_OS"),
        QStringLiteral("SMS_PECA_REQ"),    QStringLiteral("SMS_ORCAMENTO"), QStringLiteral("SMS_SEGURO"),
        QStringLiteral("SMS_REVISAO"),     QStringLiteral("SMS_ANIVER"),    QStringLiteral("SMS_RECALL"),
        QStringLiteral("SMS_AGENDA"),      QStringLiteral("SMS_ENTREGA_VEI")};
    return kColunas;
}

bool Contem(const QString& texto, char letra) {
    return texto.contains(QLatin1Char(letra));
}

// Sends the message type and the text as one JSON string, joined by SeparadorMensagem, and turns
// the answer into a yes or no. Only a JSON boolean true counts as yes; null, text or a number is a
// no. For plain warnings and errors the callers ignore the result.
bool Mensagem(TJSONCallback* callback, const QString& tipo, const QString& texto) {
    // With no callback nobody can answer, so a confirmation counts as refused and a warning or
    // error is dropped silently.
    if (!callback) {
        return false;
    }
    const nlohmann::json resposta =
        callback->Execute(nlohmann::json((tipo + SeparadorMensagem + texto).toStdString()));
    return resposta.is_boolean() && resposta.get<bool>();
}

QString ErroOcorrido(const QString& titulo, const std::exception& e) {
    return titulo + QStringLiteral("\r\nErro ocorrido: \r\n") + QString::fromUtf8(e.what());
}

// The order-type switches: later letters override earlier ones.
bool VerificaTipoOSSMS(const QString& tipoOS, const QVariantList& chaves) {
    // The indexes follow the first four columns selected by SMSConfigurado: 0 internal, 1
    // external, 2 revision, 3 warranty. With tipoOS "IG", internal "S" and warranty "N", the first
    // test sets true and the G test sets it back to false. A text with none of the known letters
    // stays false.
    const auto ligado = [&chaves](int i) { return chaves.at(i).toString() == QLatin1String("S"); };
    bool resultado = false;
    if (Contem(tipoOS, 'I')) {
        resultado = ligado(0);
    }
    if (Contem(tipoOS, 'E')) {
        resultado = ligado(1);
    }
    if (Contem(tipoOS, 'G')) {
        resultado = ligado(3);
    }
    // Tested after G although its index is lower, because the order of the tests sets the
    // precedence: for "GR" the revision switch decides.
    if (Contem(tipoOS, 'R')) {
        resultado = ligado(2);
    }
    // Under this brand the letter C shares the warranty switch, index 3, and being last it
    // overrides the others. Under other brands C is ignored, so a lone "C" gives false.
    if (Aplicacao->Marca() == QLatin1String("SCA") && Contem(tipoOS, 'C')) {
        resultado = ligado(3);
    }
    return resultado;
}

// Here the first match wins, so "IE" is labelled "Externa". The label only goes into the
// confirmation question of GeraContatoSMS; it plays no part in deciding whether the SMS applies.
// An empty result means no label is shown.
QString RotuloTipoOS(const QString& tipoOS) {
    if (Contem(tipoOS, 'E')) {
        return QStringLiteral("Externa");
    }
    if (Contem(tipoOS, 'I')) {
        return QStringLiteral("Interna");
    }
    if (Contem(tipoOS, 'G')) {
        return QStringLiteral("Garantia");
    }
    if (Contem(tipoOS, 'R')) {
        return QStringLiteral("Revisão");
    }
    if (Aplicacao->Marca() == QLatin1String("SCA") && Contem(tipoOS, 'C')) {
        return QStringLiteral("Contrato PMS");
    }
    return QString();
}

// Cuts at the first blank, so "Ana Maria" gives "Ana", and a text without blanks comes back whole.
// A leading blank would give an empty word, which is why the callers trim the value first.
QString PrimeiraPalavra(const QString& texto) {
    const int branco = texto.indexOf(QLatin1Char(' '));
    return branco < 0 ? texto : texto.left(branco);
}

// The session's company and branch, or those of the customer's latest contact of that number
// when the session's branch has no such contact.
std::pair<int, int> EmpresaRevendaDoContato(qint64 contato, int cliente) {
    // The session pair is the default, and it stands when there is no source contact or when
    // neither query finds one.
    std::pair<int, int> resultado{Aplicacao->Empresa, Aplicacao->Revenda};
    if (contato <= 0) {
        return resultado;
    }
    // Contact numbers can repeat between branches, so the customer is part of both searches. The
    // first query tests the session's branch and only asks whether a row exists.
    TValoresSQL valores;
    valores.Sessao().Inteiro(QStringLiteral("CONTATO"), contato).Inteiro(QStringLiteral("CLIENTE"), cliente);
    if (PrimeiroValorSQL(QStringLiteral("select 1 from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = :REVENDA "
                                        "and CONTATO = :CONTATO and CLIENTE = :CLIENTE"),
                         valores.Params)
            .isValid()) {
        return resultado;
    }
    // Drops the branch from the condition and takes the newest row by date, since the same number
    // and customer may turn up in more than one branch.
    const QVariantList outro = PrimeiraLinhaSQL(
        QStringLiteral("select EMPRESA, REVENDA from CAC_CONTATO where CONTATO = :CONTATO and CLIENTE = :CLIENTE "
                       "order by DTA_CONTATO desc"),
        valores.Params);
    if (!outro.isEmpty()) {
        resultado = {outro.at(0).toInt(), outro.at(1).toInt()};
    }
    return resultado;
}

// Everything GravaContatoSMS needs for one row. Zero in NroOS, TipoRevisaoServico or ContatoOrigem
// and an empty Chassi or CampanhaRecall mean "not informed": NRO_OS is then written as null and
// the other columns are left out of the insert.
struct TContatoSMS {
    QString Texto, TipoSMS;
    TDateTime Data = 0;
    QVariantList Parametros;  // type, subtype, traffic origin and contact form
    int CodPais = 0, DDD = 0, Cliente = 0, NroOS = 0, TipoRevisaoServico = 0;
    qint64 Celular = 0, ContatoOrigem = 0;
    QString Chassi, CampanhaRecall;
};

// Binds a typed null for an absent value, so that an unset parameter does not reach the table as
// 0. It returns the same object it received, as the other binding calls do, so it can be chained.
TValoresSQL& InteiroOuNulo(TValoresSQL& valores, const QString& nome, const QVariant& valor) {
    return valor.isNull() ? valores.Nulo(nome, ftInteger) : valores.Inteiro(nome, valor.toLongLong());
}

// Inserts one contact that carries an SMS and reports failure through the callback and a false
// result. The branch is worked out again from the source contact with the same rule GeraContatoSMS
// uses, so the row lands in the branch whose parameters and template were read.
bool GravaContatoSMS(const TContatoSMS& sms, TJSONCallback* cbPfMensagem) {
    const auto [empresa, revenda] = EmpresaRevendaDoContato(sms.ContatoOrigem, sms.Cliente);
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario)
        .Inteiro(QStringLiteral("ORIGEM"), sms.ContatoOrigem);
    QVariant departamento = PrimeiroValorSQL(
        QStringLiteral("select DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :EMPRESA and REVENDA = :REVENDA and "
                       "USUARIO = :USUARIO"),
        valores.Params);
    // A user who is not a seller in this branch takes the department of the source contact. If
    // that is missing too, or there is no source contact, the invalid value becomes 0 when it is
    // bound below.
    if (!departamento.isValid() && sms.ContatoOrigem > 0) {
        departamento = PrimeiroValorSQL(QStringLiteral("select DEPARTAMENTO from CAC_CONTATO where EMPRESA = :EMPRESA "
                                                       "and REVENDA = :REVENDA and CONTATO = :ORIGEM"),
                                        valores.Params);
    }
    try {
        // The number is drawn for the same company and branch the row is written to. The call sits
        // inside the try, so a failure in numbering is reported in the same way as a failure in
        // the insert.
        const qint64 contato = dmGeralServer->BuscaProximoNumeroTran(dmConexao->SQLConnection, empresa, revenda,
                                                                     QStringLiteral("CAC_CONTATO"),
                                                                     QStringLiteral("CONTATO"), 1);
        // This list and the placeholder list below match by position, so a column added to one
        // needs its partner at the same place in the other. STATUS_SMS is not among them;
        // SetSQLsdsEnviaSMS looks for rows where it is null.
        QString colunas = QStringLiteral(
            "EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, DES_CONTATO, ATIVO_PASSIVO, DEPARTAMENTO, NRO_OS, "
            "TIPO_CONTATO, SUB_TIPO_CONTATO, USUARIO_ABRIU, USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO, "
            "CLIENTE, FORMA_CONTATO, ORIGEM_TRAFEGO, ORIGEM, FORMA_CADASTRO, PAIS_CELULAR_SMS, DDD_CELULAR_SMS, "
            "CELULAR_SMS, TIPO_SMS");
        // The 'A' given to ORIGEM is what the pending list and the one-conclusion-per-order check
        // filter on; with another value the row would be missed by both. USUARIO is bound once and
        // fills the opener and both forwarding columns.
        QString marcadores = QStringLiteral(
            ":EMPRESA, :REVENDA, :CONTATO, :DATA, 'A', :TEXTO, 'P', :DEPARTAMENTO, :NRO_OS, :TIPO, :SUB_TIPO, "
            ":USUARIO, :USUARIO, :USUARIO, :CLIENTE, :FORMA, :TRAFEGO, 'A', 'A', :PAIS, :DDD, :CELULAR, :TIPO_SMS");
        // CONTATO can only be bound now that the number is known. The values join those already
        // set for the department search, so EMPRESA, REVENDA and USUARIO are not bound again.
        valores.Inteiro(QStringLiteral("CONTATO"), contato)
            .Data(QStringLiteral("DATA"), sms.Data)
            .Texto(QStringLiteral("TEXTO"), sms.Texto)
            .Inteiro(QStringLiteral("DEPARTAMENTO"), departamento.toInt())
            .Inteiro(QStringLiteral("CLIENTE"), sms.Cliente)
            .Inteiro(QStringLiteral("PAIS"), sms.CodPais)
            .Inteiro(QStringLiteral("DDD"), sms.DDD)
            .Inteiro(QStringLiteral("CELULAR"), sms.Celular)
            .Texto(QStringLiteral("TIPO_SMS"), sms.TipoSMS);
        InteiroOuNulo(valores, QStringLiteral("NRO_OS"), sms.NroOS > 0 ? QVariant(sms.NroOS) : QVariant());
        // Positions 0 to 3 follow the start of the parameter select in GeraContatoSMS: type,
        // subtype, traffic origin, contact form. Using value() instead of at() makes a short list
        // give nulls rather than fail.
        InteiroOuNulo(valores, QStringLiteral("TIPO"), sms.Parametros.value(0));
        InteiroOuNulo(valores, QStringLiteral("SUB_TIPO"), sms.Parametros.value(1));
        InteiroOuNulo(valores, QStringLiteral("TRAFEGO"), sms.Parametros.value(2));
        InteiroOuNulo(valores, QStringLiteral("FORMA"), sms.Parametros.value(3));
        // Adds a column and a placeholder of the same name to both lists, which keeps them paired.
        // The caller must then bind a value under exactly that name, or the insert has a
        // placeholder with no value.
        const auto opcional = [&colunas, &marcadores](const QString& coluna) {
            colunas += QStringLiteral(", ") + coluna;
            marcadores += QStringLiteral(", :") + coluna;
        };
        if (sms.TipoRevisaoServico > 0) {
            opcional(QStringLiteral("TIPO_REVISAO_SERVICO"));
            valores.Inteiro(QStringLiteral("TIPO_REVISAO_SERVICO"), sms.TipoRevisaoServico);
        }
        if (!sms.Chassi.isEmpty()) {
            opcional(QStringLiteral("CHASSI"));
            valores.Texto(QStringLiteral("CHASSI"), sms.Chassi);
        }
        if (!sms.CampanhaRecall.isEmpty()) {
            opcional(QStringLiteral("CAMPANHA_RECALL"));
            valores.Texto(QStringLiteral("CAMPANHA_RECALL"), sms.CampanhaRecall);
        }
        // Links the new row to the contact that gave rise to it.
        if (sms.ContatoOrigem > 0) {
            opcional(QStringLiteral("CONTATO_ORIGEM_SMS"));
            valores.Inteiro(QStringLiteral("CONTATO_ORIGEM_SMS"), sms.ContatoOrigem);
        }
        ExecutaSQL(QStringLiteral("insert into CAC_CONTATO (") + colunas + QStringLiteral(") values (") + marcadores +
                       QLatin1Char(')'),
                   valores.Params);
        return true;
    } catch (const std::exception& e) {
        Mensagem(cbPfMensagem, QStringLiteral("mtError"),
                 ErroOcorrido(QStringLiteral("Erro ao gravar o contato de SMS"), e));
        return false;
    }
}

// The template's tags filled from the delivery appointment, the workshop attendance and the
// customer's current vehicle.
void SubstituiTags(QString& texto, const QString& letra, int cliente, int empresa, int revenda, qint64 nroContato,
                   int empresaProposta, int revendaProposta, int propostaProposta) {
    // These values belong to the contact's branch. The delivery query further down uses its own
    // set, because the proposal has its own company and branch.
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("CLIENTE"), cliente)
        .Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("CONTATO"), nroContato);
    // A lambda, so that the customer is read only when a branch below needs the name. It looks at
    // valores when called and depends only on CLIENTE.
    const auto nomeCliente = [&valores]() {
        return PrimeiroValorSQL(QStringLiteral("select NOME from FAT_CLIENTE where CLIENTE = :CLIENTE"), valores.Params)
            .toString()
            .trimmed();
    };
    // Delivery messages are filled first, with the consultant and model of the proposal's delivery
    // appointment and the customer's first word only; the general block below would put in the
    // full name. If no appointment is found, value() yields empty texts and the tags are replaced
    // by nothing.
    if (letra == QLatin1String("T")) {
        const QVariantList entrega = PrimeiraLinhaSQL(
            QStringLiteral("select GU.NOME, MO.DES_MODELO from VEI_AGENDA_ENTREGA AE"
                           " inner join GER_USUARIO GU on GU.USUARIO = AE.USUARIO"
                           " inner join VEI_VEICULO VE on VE.EMPRESA = AE.EMPRESA and VE.VEICULO = AE.VEICULO"
                           " inner join VEI_MODELO MO on MO.EMPRESA = VE.EMPRESA and MO.MODELO = VE.MODELO"
                           " where AE.EMPRESA = :EMPRESA_PROPOSTA and AE.REVENDA = :REVENDA_PROPOSTA"
                           " and AE.PROPOSTA = :PROPOSTA"),
            TValoresSQL()
                .Inteiro(QStringLiteral("EMPRESA_PROPOSTA"), empresaProposta)
                .Inteiro(QStringLiteral("REVENDA_PROPOSTA"), revendaProposta)
                .Inteiro(QStringLiteral("PROPOSTA"), propostaProposta)
                .Params);
        SubstituiTexto(QStringLiteral("<MODELO>"), PrimeiraPalavra(entrega.value(1).toString().trimmed()), texto);
        SubstituiTexto(QStringLiteral("<NOME CONSULTOR>"), PrimeiraPalavra(entrega.value(0).toString().trimmed()),
                       texto);
        SubstituiTexto(QStringLiteral("<NOME CLIENTE>"), PrimeiraPalavra(nomeCliente()), texto);
    }
    // The left join keeps the attendance row even when no seller is scheduled, so the chassis is
    // still available and only the name comes back null.
    const QVariantList atendimento = PrimeiraLinhaSQL(
        QStringLiteral("select OA.CHASSI, FV.NOME from OFI_ATENDIMENTO OA left join FAT_VENDEDOR FV on"
                       " FV.EMPRESA = OA.EMPRESA and FV.REVENDA = OA.REVENDA and FV.VENDEDOR = OA.VENDEDOR_AGENDADO"
                       " where OA.EMPRESA = :EMPRESA and OA.REVENDA = :REVENDA and OA.CONTATO = :CONTATO"),
        valores.Params);
    const QString chassi = atendimento.value(0).toString();
    // Only the workshop appointment takes its consultant from the attendance. Without a name the
    // tag stays in the text as written. The null test also covers the case of no attendance row,
    // so at(1) is reached only when the row exists.
    if (letra == QLatin1String("G") && texto.contains(QStringLiteral("<NOME CONSULTOR>")) &&
        !atendimento.value(1).isNull()) {
        SubstituiTexto(QStringLiteral("<NOME CONSULTOR>"), PrimeiraPalavra(atendimento.at(1).toString().trimmed()),
                       texto);
    }
    // Skips two queries when the template names no customer. The model is filled inside this
    // block, so outside delivery messages <MODELO> is replaced only in templates that also carry
    // one of these two name tags.
    if (texto.contains(QStringLiteral("<NOME CLIENTE>")) || texto.contains(QStringLiteral("<PRIMEIRO NOME CLIENTE>"))) {
        const QString nome = nomeCliente();
        valores.Texto(QStringLiteral("CHASSI"), chassi);
        // Looks for a vehicle the customer currently owns in this branch. With a chassis from the
        // attendance it is that exact vehicle; otherwise the first in chassis order is taken,
        // which makes the choice repeatable for a customer with several. No vehicle gives an empty
        // model.
        const QString modelo =
            PrimeiroValorSQL(
                QStringLiteral("select MO.DES_MODELO from OFI_FICHA_SEGUIMENTO FS"
                               " inner join OFI_FICHA_PROPRIETARIO FP on FP.CHASSI = FS.CHASSI"
                               " and FP.PROPRIETARIO_ATUAL = 'S'"
                               " inner join VEI_MODELO MO on MO.EMPRESA = FS.EMPRESA and MO.MODELO = FS.MODELO"
                               " where FP.CLIENTE = :CLIENTE and FS.EMPRESA = :EMPRESA and FS.REVENDA = :REVENDA") +
                    (chassi.isEmpty() ? QString() : QStringLiteral(" and FS.CHASSI = :CHASSI")) +
                    QStringLiteral(" order by FS.CHASSI"),
                valores.Params)
                .toString()
                .trimmed();
        SubstituiTexto(QStringLiteral("<NOME CLIENTE>"), nome, texto);
        // The opening bracket keeps the two name tags apart: "<NOME CLIENTE>" does not occur
        // inside "<PRIMEIRO NOME CLIENTE>", so the replacement above cannot damage this one.
        SubstituiTexto(QStringLiteral("<PRIMEIRO NOME CLIENTE>"), PrimeiraPalavra(nome), texto);
        SubstituiTexto(QStringLiteral("<MODELO>"), PrimeiraPalavra(modelo), texto);
    }
}

// A follow-up of the contact, numbered after its last one.
bool GravaProvidencia(const QString& colunas, const QString& marcadores, TValoresSQL& valores,
                      const QString& tPfDtaProvidencia, const QString& erro, TJSONCallback* cbPfMensagem) {
    // The caller must already have bound EMPRESA, REVENDA, CONTATO, TEXTO, FORMA and whatever its
    // own marcadores name; only the number and the date are added here. The numbering, the date
    // conversion and the insert share one try, so an exception from any of them ends in the
    // caller's error title and false.
    try {
        const qint64 ultima =
            PrimeiroValorSQL(QStringLiteral("select max(PROVIDENCIA) from CAC_PROVIDENCIA where EMPRESA = :EMPRESA "
                                            "and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                             valores.Params)
                .toLongLong();
        // Numbers run per contact. With no follow-up yet, max() is null and reads as 0, so the
        // first one gets 1; after a highest number of 4 the next is 5.
        valores.Inteiro(QStringLiteral("PROVIDENCIA"), ultima + 1)
            .Data(QStringLiteral("DATA"), StrToDateTime(tPfDtaProvidencia));
        // The caller's columns and placeholders are appended after a trailing comma, so neither
        // list may be empty, and both must hold the same number of items in the same order.
        ExecutaSQL(QStringLiteral("insert into CAC_PROVIDENCIA (EMPRESA, REVENDA, CONTATO, PROVIDENCIA, "
                                  "DTA_PROVIDENCIA, DES_PROVIDENCIA, FORMA_CONTATO, TIPO_PROVIDENCIA, "
                                  "SUB_TIPO_PROVIDENCIA, ") +
                       colunas +
                       QStringLiteral(") values (:EMPRESA, :REVENDA, :CONTATO, :PROVIDENCIA, :DATA, :TEXTO, :FORMA, "
                                      "'C', 'N', ") +
                       marcadores + QLatin1Char(')'),
                   valores.Params);
        return true;
    } catch (const std::exception& e) {
        Mensagem(cbPfMensagem, QStringLiteral("mtError"), ErroOcorrido(erro, e));
        return false;
    }
}

// Binds what both kinds of follow-up have in common. The caller adds the user and its own columns,
// then GravaProvidencia completes the number and the date.
TValoresSQL ValoresProvidencia(int empresa, int revenda, qint64 contato, int formaContato, const QString& texto) {
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("CONTATO"), contato)
        .Inteiro(QStringLiteral("FORMA"), formaContato)
        .Texto(QStringLiteral("TEXTO"), texto);
    return valores;
}

// One side of the pending list: contacts (C) or follow-ups (P).
QString PendentesSMS(const QString& alias, const QString& origem) {
    // Joins country, area and phone into one text: 55, 11 and 912345678 become "5511912345678".
    // The casts make it a joining of texts, and the alias is filled in here so that no marker of
    // this piece is left for the larger template below.
    const QString destino = QStringLiteral("cast(%1.PAIS_CELULAR_SMS as varchar(100)) || cast(%1.DDD_CELULAR_SMS as "
                                           "varchar(100)) || cast(%1.CELULAR_SMS as varchar(100))")
                                .arg(alias);
    const bool contato = origem == QLatin1String("C");
    // Returns the column list only; the caller adds the from and where. Both sides must keep the
    // same columns in the same order because they meet in a union, and the casts give the fixed
    // texts the same type on each side. Contacts report PROVIDENCIA 0, while follow-ups are
    // numbered from 1.
    return QStringLiteral("select CC.EMPRESA, CC.REVENDA, CC.CONTATO, CC.CLIENTE, %1 SMS, %2.PAIS_CELULAR_SMS, "
                          "%2.DDD_CELULAR_SMS, %2.CELULAR_SMS, %3 DESTINO_SMS, %2.STATUS_SMS, %2.TIPO_SMS, FC.NOME, "
                          "%4 DATA, %5 PROVIDENCIA, cast('%6' as varchar(1)) ORIGEM, cast('%7' as varchar(12)) "
                          "DES_ORIGEM, cast('S' as varchar(1)) GRAVA")
        .arg(contato ? QStringLiteral("CC.DES_CONTATO") : QStringLiteral("PR.DES_PROVIDENCIA"))
        .arg(alias, destino, contato ? QStringLiteral("CC.DTA_CONTATO") : QStringLiteral("PR.DTA_PROVIDENCIA"),
             contato ? QStringLiteral("0") : QStringLiteral("PR.PROVIDENCIA"), origem,
             contato ? QStringLiteral("Contato") : QStringLiteral("Providência"));
}

}  // namespace

// Master switch of the branch. A branch with no parameter row reads as an empty text and therefore
// counts as off.
bool TdmFuncoesGeraisServer::UsaSMS(int iPfEmpresa, int iPfRevenda) {
    return PrimeiroValorSQL(QStringLiteral("select ENVIAR_MENSAGEM_SMS from CAC_PARAMETRO where EMPRESA = :EMPRESA and "
                                           "REVENDA = :REVENDA"),
                            TValoresSQL()
                                .Inteiro(QStringLiteral("EMPRESA"), iPfEmpresa)
                                .Inteiro(QStringLiteral("REVENDA"), iPfRevenda)
                                .Params)
               .toString() == QLatin1String("S");
}

// Answers for the session's branch, and fills the three phone outputs only when it returns true;
// on false they keep what the caller had. True means the customer accepts SMS, not that a phone is
// registered: an empty number arrives as 0.
bool TdmFuncoesGeraisServer::SMSCliente(int iPfCliente, int& iPfCodPais, int& iPfDDD, qint64& iPfCelular) {
    if (!UsaSMS(Aplicacao->Empresa, Aplicacao->Revenda)) {
        return false;
    }
    const QVariantList cliente = PrimeiraLinhaSQL(
        QStringLiteral("select ACEITA_SMS, PAIS_CELULAR, DDD_CELULAR, CELULAR from FAT_CLIENTE where CLIENTE = "
                       ":CLIENTE"),
        TValoresSQL().Inteiro(QStringLiteral("CLIENTE"), iPfCliente).Params);
    if (cliente.isEmpty() || cliente.at(0).toString() != QLatin1String("S")) {
        return false;
    }
    iPfCodPais = cliente.at(1).toInt();
    iPfDDD = cliente.at(2).toInt();
    iPfCelular = cliente.at(3).toLongLong();
    return true;
}

// Reads the four order-type switches and all event switches in one row, then looks at the one for
// this event. This does not consult the master switch, which UsaSMS reads separately.
bool TdmFuncoesGeraisServer::SMSConfigurado(int iPfEmpresa, int iPfRevenda, const QString& sPfTipoSMS,
                                            const QString& sPfTipoOS) {
    const QVariantList chaves = PrimeiraLinhaSQL(
        QStringLiteral("select SMS_OS_INTERNA, SMS_OS_EXTERNA, SMS_OS_REVISAO, SMS_OS_GARANTIA, ") +
            ColunasEventos().join(QStringLiteral(", ")) +
            QStringLiteral(" from CAC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), iPfEmpresa)
            .Inteiro(QStringLiteral("REVENDA"), iPfRevenda)
            .Params);
    // The event switches start at position 4, after the order-type ones. For "O" the column
    // SMS_ORCAMENTO has index 4 in the list, so its switch is at position 8. Letter "M" and
    // unknown letters have an empty column, which is not in the list, and so give -1 and false.
    const int indice = ColunasEventos().indexOf(EventoSMS(sPfTipoSMS).Coluna);
    if (chaves.isEmpty() || indice < 0 || chaves.at(4 + indice).toString() != QLatin1String("S")) {
        return false;
    }
    // Opening, start and conclusion of an order need two switches on: the event's own, tested
    // above, and the one for the order type.
    if (sPfTipoSMS == QLatin1String("A") || sPfTipoSMS == QLatin1String("I") || sPfTipoSMS == QLatin1String("C")) {
        return VerificaTipoOSSMS(sPfTipoOS, chaves);
    }
    return true;
}

// Builds the text, asks if told to, and writes one contact, plus a reminder for workshop
// appointments. It does not call UsaSMS, SMSCliente or SMSConfigurado, so a caller that depends on
// those answers has to ask them beforehand. The checks and the question come before the first
// insert, so a refusal there leaves no row behind.
bool TdmFuncoesGeraisServer::GeraContatoSMS(int iPfCliente, int iPfCodPais, int iPfDDD, qint64 iPfCelular,
                                            const QString& sPfTipoSMS, const QString& sPfTextoTAG, bool bPfPerguntar,
                                            TJSONCallback* cbPfMensagem, const QString& sPfTipoOS, int iPfNroOS,
                                            qint64 iPfNroContato, int iPfEmpresaProposta, int iPfRevendaProposta,
                                            int iPfPropostaProposta, int iPfTipoRevisaoServico,
                                            const QString& iPfChassi, const QString& iPfCampanhaRecall) {
    const TEventoSMS evento = EventoSMS(sPfTipoSMS);
    QString tipoOS = sPfTipoOS;
    if (sPfTipoSMS == QLatin1String("C")) {
        tipoOS.remove(QLatin1Char('\''));
    }
    const QString rotulo = RotuloTipoOS(tipoOS);
    // Parameters, template and duplicate check all use the branch of the source contact, which may
    // differ from the session's.
    const auto [empresa, revenda] = EmpresaRevendaDoContato(iPfNroContato, iPfCliente);
    TValoresSQL valores;
    valores.Inteiro(QStringLiteral("EMPRESA"), empresa)
        .Inteiro(QStringLiteral("REVENDA"), revenda)
        .Inteiro(QStringLiteral("NRO_OS"), iPfNroOS);
    // One conclusion SMS per order.
    if (sPfTipoSMS == QLatin1String("C") &&
        PrimeiroValorSQL(QStringLiteral("select 1 from CAC_CONTATO where ORIGEM = 'A' and EMPRESA = :EMPRESA and "
                                        "REVENDA = :REVENDA and NRO_OS = :NRO_OS and TIPO_SMS = 'C'"),
                         valores.Params)
            .isValid()) {
        // Leaves without a message, unlike the refusals for parameters and template below.
        return false;
    }
    // Column names cannot be bound, so this one is joined into the select; it comes from the fixed
    // table in EventoSMS and not from the caller's text. For an event without a column the literal
    // 0 holds the place, so that position 7 exists in the row.
    const QString carta = evento.Coluna.isEmpty() ? QStringLiteral("0") : evento.Coluna + QStringLiteral("_CARTA");
    const QVariantList parametro = PrimeiraLinhaSQL(
        QStringLiteral("select TIPO_CONTATO_SMS, SUB_TIPO_CONTATO_SMS, ORIGEM_TRAFEGO_SMS, FORMA_CONTATO_SMS, "
                       "SMS_AGENDA_TEMPO, SMS_ENTREGA_HORA, PAIS_CELULAR_PADRAO, ") +
            carta + QStringLiteral(" from CAC_PARAMETRO where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        valores.Params);
    // The row is read by position: 0 to 3 classify the contact, 4 is the reminder's hours, 5 the
    // delivery hour, 6 the default country, 7 the template number. Testing for an empty row first
    // keeps at(7) from being reached without one.
    if (parametro.isEmpty() || (!evento.Coluna.isEmpty() && parametro.at(7).isNull())) {
        Mensagem(cbPfMensagem, QStringLiteral("mtWarning"),
                 QStringLiteral("Parâmetros não informados para o tipo de mensagem SMS selecionado [%1] (Parâmetros "
                                "Brolle).")
                     .arg(evento.Descricao));
        return false;
    }
    const int codPais = iPfCodPais != 0 ? iPfCodPais : parametro.at(6).toInt();
    QString texto;
    // Direct mail has no template: the caller's text is the whole message, and no tags are
    // replaced in it.
    if (sPfTipoSMS == QLatin1String("M")) {
        texto = sPfTextoTAG;
    } else {
        texto = PrimeiroValorSQL(QStringLiteral("select TEXTO from CAC_TEXTO_CARTA where EMPRESA = :EMPRESA and "
                                                "TEXTO_CARTA = :CARTA"),
                                 TValoresSQL()
                                     .Inteiro(QStringLiteral("EMPRESA"), empresa)
                                     .Inteiro(QStringLiteral("CARTA"), parametro.at(7).toLongLong())
                                     .Params)
                    .toString();
        if (texto.trimmed().isEmpty()) {
            Mensagem(cbPfMensagem, QStringLiteral("mtWarning"),
                     QStringLiteral("Carta não cadastrada para o tipo de mensagem SMS selecionado [%1].")
                         .arg(evento.Descricao));
            return false;
        }
        // The common tags are filled before the event's own. The caller's text therefore enters
        // last and is not itself searched for customer, model or consultant tags.
        SubstituiTags(texto, sPfTipoSMS, iPfCliente, empresa, revenda, iPfNroContato, iPfEmpresaProposta,
                      iPfRevendaProposta, iPfPropostaProposta);
        if (!evento.Tag.isEmpty()) {
            SubstituiTexto(evento.Tag, sPfTextoTAG, texto);
        }
    }
    // The reminder's appointment is read before anything is written.
    const int horasLembrete = parametro.at(4).toInt();
    TDateTime agendamento = 0;
    // For this event sPfTextoTAG is both the text shown in the message and the source of the
    // appointment's date and time. With zero hours configured there is no reminder, so the text
    // does not have to be a date.
    if (sPfTipoSMS == QLatin1String("G") && horasLembrete > 0 && !TryStrToDateTime(sPfTextoTAG, agendamento)) {
        Mensagem(cbPfMensagem, QStringLiteral("mtWarning"),
                 QStringLiteral("Data do agendamento inválida para o lembrete SMS [%1].").arg(sPfTextoTAG));
        return false;
    }
    if (bPfPerguntar) {
        const bool daOS = sPfTipoSMS == QLatin1String("A") || sPfTipoSMS == QLatin1String("I") ||
                          sPfTipoSMS == QLatin1String("C");
        QString pergunta = QStringLiteral("Confirma geração da mensagem SMS?");
        // Order events show the order type when there is one, as in "Abertura de O.S. - Garantia",
        // and otherwise just the event name.
        if (daOS) {
            pergunta = QStringLiteral("Enviar mensagem SMS [%1] ao cliente?")
                           .arg(rotulo.isEmpty() ? evento.Descricao : evento.Descricao + QStringLiteral(" - ") + rotulo);
        } else if (sPfTipoSMS == QLatin1String("G")) {
            pergunta = QStringLiteral("Enviar mensagem SMS [%1] ao cliente?").arg(evento.Descricao);
        }
        // When a question is required, a missing callback counts as a refusal, so a caller without
        // one must pass bPfPerguntar as false.
        if (!Mensagem(cbPfMensagem, QStringLiteral("mtConfirmation"), pergunta)) {
            return false;
        }
    }
    TContatoSMS sms;
    sms.Texto = texto;
    sms.TipoSMS = sPfTipoSMS;
    sms.Data = Aplicacao->DataHora(false, true);
    // Delivery messages are dated for the next day at the configured hour. With now at 45000.75
    // and the hour at 0.375 (09:00), Int(45001.75) gives 45001 and the sum is 45001.375. Frac
    // discards any date part stored with the hour.
    if (sPfTipoSMS == QLatin1String("T")) {
        sms.Data = Int(sms.Data + 1) + Frac(parametro.at(5).toDouble());
    }
    // Takes the first four columns in select order, which is the order GravaContatoSMS reads them
    // in.
    sms.Parametros = parametro.mid(0, 4);
    sms.CodPais = codPais;
    sms.DDD = iPfDDD;
    sms.Celular = iPfCelular;
    sms.Cliente = iPfCliente;
    sms.NroOS = iPfNroOS;
    sms.ContatoOrigem = iPfNroContato;
    sms.TipoRevisaoServico = iPfTipoRevisaoServico;
    sms.Chassi = iPfChassi;
    sms.CampanhaRecall = iPfCampanhaRecall;
    bool resultado = GravaContatoSMS(sms, cbPfMensagem);
    if (sPfTipoSMS == QLatin1String("G") && horasLembrete > 0) {
        // Dates count in days, so hours are divided by 24.0; a whole-number division would turn
        // anything under 24 hours into 0. An appointment at 45001.5 with 6 hours gives 45001.25.
        const TDateTime lembrete = agendamento - horasLembrete / 24.0;
        // A reminder whose time has already come is not written. In the example above, a contact
        // dated 45001.0 gets one and a contact dated 45001.3 does not. The reminder is a second
        // contact with its own number, differing from the first only in text and date.
        if (lembrete > sms.Data) {
            sms.Texto = QStringLiteral("Lembrete: ") + texto;
            sms.Data = lembrete;
            resultado = GravaContatoSMS(sms, cbPfMensagem);
        }
    }
    return resultado;
}

bool TdmFuncoesGeraisServer::GravaProvidenciaSMS(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfCliente,
                                                 int iPfCodPais, int iPfDDD, qint64 iPfCelular, int iPfFormaContato,
                                                 const QString& tPfDtaProvidencia, const QString& sPfTexto,
                                                 const QString& sPfTipoSMS, TJSONCallback* cbPfMensagem) {
    // The customer is not stored in the follow-up; the pending list takes it from the contact the
    // follow-up belongs to.
    Q_UNUSED(iPfCliente);
    TValoresSQL valores = ValoresProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfFormaContato, sPfTexto);
    valores.Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario)
        .Inteiro(QStringLiteral("PAIS"), iPfCodPais)
        .Inteiro(QStringLiteral("DDD"), iPfDDD)
        .Inteiro(QStringLiteral("CELULAR"), iPfCelular)
        .Texto(QStringLiteral("TIPO_SMS"), sPfTipoSMS);
    // The phone goes into the follow-up's own columns, and the pending list reads it from there
    // and not from the contact. A zero in any of the three parts keeps the row out of that list.
    return GravaProvidencia(QStringLiteral("USUARIO, ATIVO_PASSIVO, USUARIO_ENCAMINHADO, PAIS_CELULAR_SMS, "
                                           "DDD_CELULAR_SMS, CELULAR_SMS, TIPO_SMS"),
                            QStringLiteral(":USUARIO, 'P', :USUARIO, :PAIS, :DDD, :CELULAR, :TIPO_SMS"), valores,
                            tPfDtaProvidencia, QStringLiteral("Erro ao gravar o providência de SMS"), cbPfMensagem);
}

bool TdmFuncoesGeraisServer::GravaProvidenciaEmail(int iPfEmpresa, int iPfRevenda, qint64 iPfContato, int iPfCliente,
                                                   int iPfUsuario, int iPfFormaContato,
                                                   const QString& tPfDtaProvidencia, const QString& sPfTexto,
                                                   TJSONCallback* cbPfMensagem) {
    Q_UNUSED(iPfCliente);
    TValoresSQL valores = ValoresProvidencia(iPfEmpresa, iPfRevenda, iPfContato, iPfFormaContato, sPfTexto);
    // A user number of zero or less stands for the session's user.
    valores.Inteiro(QStringLiteral("USUARIO"), iPfUsuario > 0 ? iPfUsuario : Aplicacao->Usuario);
    // Names no phone columns, and the pending SMS list requires all three to be above zero.
    return GravaProvidencia(QStringLiteral("USUARIO, ATIVO_PASSIVO, USUARIO_ENCAMINHADO, POSSIBILIDADE_FECHAR, "
                                           "AGENDA_TIPO_PROV"),
                            QStringLiteral(":USUARIO, 'A', :USUARIO, 0, 'M'"), valores, tPfDtaProvidencia,
                            QStringLiteral("Erro ao gravar a providência de E-mail"), cbPfMensagem);
}

// Only prepares the text: the caller still has to bind Empresa and Revenda and open the dataset.
// It is closed first so that the command is not changed while a result is open.
void TdmFuncoesGeraisServer::SetSQLsdsEnviaSMS() {
    sdsEnviaSMS->Close();
    // Each half puts its own from and where after the shared column list. The contact half takes
    // only rows with ORIGEM 'A'; the follow-up half has no such filter, so an SMS follow-up is
    // listed whatever the origin of its contact. The ORIGEM code C or P keeps the union from
    // merging a contact with a follow-up.
    sdsEnviaSMS->SetCommandText(
        PendentesSMS(QStringLiteral("CC"), QStringLiteral("C")) +
        QStringLiteral(" from CAC_CONTATO CC inner join FAT_CLIENTE FC on FC.CLIENTE = CC.CLIENTE"
                       " where CC.EMPRESA = :Empresa and CC.REVENDA = :Revenda and CC.ORIGEM = 'A'"
                       " and CC.STATUS_SMS is null and CC.PAIS_CELULAR_SMS > 0 and CC.DDD_CELULAR_SMS > 0"
                       " and CC.CELULAR_SMS > 0 union ") +
        PendentesSMS(QStringLiteral("PR"), QStringLiteral("P")) +
        QStringLiteral(" from CAC_CONTATO CC inner join CAC_PROVIDENCIA PR on PR.EMPRESA = CC.EMPRESA"
                       " and PR.REVENDA = CC.REVENDA and PR.CONTATO = CC.CONTATO"
                       " inner join FAT_CLIENTE FC on FC.CLIENTE = CC.CLIENTE"
                       " where PR.EMPRESA = :Empresa and PR.REVENDA = :Revenda and PR.STATUS_SMS is null"
                       " and PR.PAIS_CELULAR_SMS > 0 and PR.DDD_CELULAR_SMS > 0 and PR.CELULAR_SMS > 0"));
}
