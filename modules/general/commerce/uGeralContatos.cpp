/*
 * Opens campaign contacts, closes after-sales contacts, and chooses days and sellers according to
 * the daily limits and the working calendar. GravaContatoCampanha runs the opening: it refuses
 * recent respondents, resolves the seller, applies campaign and area defaults, finds a day, and
 * only then takes a number and inserts. FechaContatoPosVenda works entirely on the connection it
 * is given, while the others use the shared SQL helpers. Several steps end in Abort, so callers
 * must expect control to leave by that way.
 */
#include "modules/general/commerce/uGeralContatos.h"

#include <QDateTime>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "modules/general/session/uValoresSQL.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/datetime/DateTime.h"
#include "platform/sql/SQLConnection.h"
#include "platform/text/Exceptions.h"
#include "platform/text/FormatSettings.h"
#include "core/sql/QORUtilsSQL.h"

namespace {

// No row gives an invalid QVariant, whose isNull is true, so callers handle a missing row and a
// null column with the same test.
QVariant PrimeiroValor(TSQLConnection& Conexao, const QString& sql, const TParams& params = TParams()) {
    auto cursor = Conexao.OpenCursor(sql, &params);
    return cursor->Next() ? cursor->Value(0) : QVariant();
}

TParams Chave(int Empresa, int Revenda, qint64 Contato) {
    TParams params;
    params.CreateParam(ftInteger, QStringLiteral("EMPRESA")).SetAsInteger(Empresa);
    params.CreateParam(ftInteger, QStringLiteral("REVENDA")).SetAsInteger(Revenda);
    params.CreateParam(ftLargeint, QStringLiteral("CONTATO")).SetAsInteger(Contato);
    return params;
}

// The database clock, read as the database kind gives it.
TDateTime HoraDoBanco(TSQLConnection& Conexao, const QString& Banco) {
    if (DialetoOracle(Banco)) {
        const QString texto = PrimeiroValor(Conexao, QStringLiteral("select TO_CHAR(SYSDATE, 'DD/MM/YYYY "
                                                                    "HH24:MI:SS') from GER_DBVERSAO where "
                                                                    "VERSAO > ' '"))
                                  .toString();
        // The format is fixed to match the TO_CHAR mask above, so the machine's regional settings
        // cannot swap day and month.
        TFormatSettings formato = FormatSettings();
        formato.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        formato.DateSeparator = QLatin1Char('/');
        formato.TimeSeparator = QLatin1Char(':');
        return StrToDateTime(texto.trimmed(), formato);
    }
    const QVariant valor = PrimeiroValor(
        Conexao, QStringLiteral("SELECT CURRENT_TIMESTAMP Campo1 from GER_DBVERSAO where VERSAO is not null"));
    // A server without a time-stamp type gives the time as ISO text.
    const QDateTime texto = QDateTime::fromString(valor.toString(), Qt::ISODate);
    // The ISO reading is tried first; a value that does not parse that way is converted as a
    // native date.
    return texto.isValid() ? QDateTimeToDateTime(texto) : VariantAsDateTime(valor);
}

}  // namespace

// Follows CONTATO_POSVENDA from the given contact to its linked after-sales contact, and closes
// the linked one, not the given one. Without a link nothing is changed. The caller's connection is
// used for every read and for the update.
void FechaContatoPosVenda(TSQLConnection& Conexao, int Empresa, int Revenda, qint64 Contato,
                          const QString& Banco, int TipoPesquisa) {
    const QVariant posVenda = PrimeiroValor(
        Conexao,
        QStringLiteral("select CONTATO_POSVENDA from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and CONTATO = :CONTATO"),
        Chave(Empresa, Revenda, Contato));
    if (posVenda.isNull()) {
        return;
    }
    const TParams chavePosVenda = Chave(Empresa, Revenda, posVenda.toLongLong());
    // A positive TipoPesquisa restricts the closing to contacts whose scheduled survey is of that
    // type; zero or less closes without looking.
    if (TipoPesquisa > 0) {
        const QVariant agenda = PrimeiroValor(
            Conexao,
            QStringLiteral("select AGENDA_PESQUISA from CAC_CONTATO where EMPRESA = :EMPRESA and REVENDA = "
                           ":REVENDA and CONTATO = :CONTATO"),
            chavePosVenda);
        // A linked contact without a survey schedule is still closed, even when a type was asked
        // for.
        if (!agenda.isNull()) {
            TParams params = Chave(Empresa, Revenda, 0);
            params.CreateParam(ftLargeint, QStringLiteral("AGENDA")).SetAsInteger(agenda.toLongLong());
            const QVariant tipo = PrimeiroValor(
                Conexao,
                QStringLiteral("select TIPO_PESQUISA from CAC_AGENDA_PESQUISA where EMPRESA = :EMPRESA and "
                               "REVENDA = :REVENDA and AGENDA_PESQUISA = :AGENDA"),
                params);
            // A schedule that cannot be found, or that has another type, leaves the contact open.
            if (tipo.isNull() || tipo.toInt() != TipoPesquisa) {
                return;
            }
        }
    }
    TParams params = chavePosVenda;
    // The closing time comes from the database clock, read over the same connection, not from this
    // machine.
    params.CreateParam(ftDateTime, QStringLiteral("FECHAMENTO")).SetAsDateTime(HoraDoBanco(Conexao, Banco));
    Conexao.Execute(QStringLiteral("update CAC_CONTATO set SITUACAO = 'F', DTA_FECHAMENTO = :FECHAMENTO where "
                                   "EMPRESA = :EMPRESA and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                    &params);
}

namespace {

// Sends an error to the screen and stops the operation.
[[noreturn]] void ParaComErro(TJSONCallback* cbPfMensagem, const QString& texto) {
    if (cbPfMensagem) {
        cbPfMensagem->Execute(nlohmann::json((QStringLiteral("mtError#$#") + texto).toStdString()));
    }
    // Abort is reached with or without a callback, so code after a call to this function can rely
    // on the checked condition.
    Abort();
}

TValoresSQL EmpresaRevenda(int Empresa, int Revenda) {
    return TValoresSQL().Inteiro(QStringLiteral("EMPRESA"), Empresa).Inteiro(QStringLiteral("REVENDA"), Revenda);
}

// A customer who answered one of the questionnaires within the period gets no new contact.
bool RespondeuQuestionario(const TContatoCampanha& d) {
    // A period of zero or less turns the check off.
    if (d.PeriodoRespostaQues <= 0) {
        return false;
    }
    TValoresSQL valores;
    QStringList marcas;
    const QStringList questionarios = d.QuestionarioResp.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < questionarios.size(); ++i) {
        // Each questionnaire gets its own bound name: "12,15" yields the markers ":Q0, :Q1", with
        // 12 and 15 as their values.
        const QString nome = QStringLiteral("Q%1").arg(i);
        valores.InteiroDoTexto(nome, questionarios.at(i));
        marcas.append(QLatin1Char(':') + nome);
    }
    // A list with no entries would produce an empty "in ()", which is not valid SQL, so it counts
    // as not answered.
    if (marcas.isEmpty()) {
        return false;
    }
    const TDateTime agora = Aplicacao->DataHora(true, false);
    valores.Inteiro(QStringLiteral("CLIENTE"), d.Cliente)
        .Data(QStringLiteral("INICIO"), agora - d.PeriodoRespostaQues)
        .Data(QStringLiteral("FIM"), agora);
    // Only answers with a null MOTIVO count; a row with a reason filled in does not block a new
    // contact.
    return PrimeiroValorSQL(QStringLiteral("select count(*) from CAC_RESPOSTA where CLIENTE = :CLIENTE and "
                                           "QUESTIONARIO in (%1) and DTA_RESPOSTA between :INICIO and :FIM "
                                           "and MOTIVO is null")
                                .arg(marcas.join(QStringLiteral(", "))),
                            valores.Params)
               .toInt() > 0;
}

// Departamento stays a QVariant so that "no department" survives until the insert, where it
// becomes null. Usuario stays 0 when no seller row is found.
struct TUsuarioVendedor {
    int Usuario = 0;
    QVariant Departamento;
};

// With a service revision type, a user and a department are mandatory and their absence stops the
// operation. Without one, whatever the seller's row holds is accepted, even nothing.
TUsuarioVendedor UsuarioDoVendedor(const TContatoCampanha& d, TJSONCallback* cbPfMensagem) {
    TUsuarioVendedor vendedor;
    if (d.TipoRevisaoServico != 0) {
        // The seller code is looked up in the session's branch. A missing row gives 0 and a seller
        // without a user gives -1; both fail the test below and lead to the error.
        vendedor.Usuario =
            PrimeiroValorSQL(QStringLiteral("select coalesce(USUARIO, -1) from FAT_VENDEDOR where EMPRESA = "
                                            ":EMPRESA and REVENDA = :REVENDA and VENDEDOR = :VENDEDOR"),
                             TValoresSQL().Sessao().Inteiro(QStringLiteral("VENDEDOR"), d.Vendedor).Params)
                .toInt();
        if (vendedor.Usuario >= 1) {
            // The same user is now looked up in the contact's own branch, which may differ from
            // the session's, since the department must belong to where the contact will be
            // recorded.
            vendedor.Departamento = PrimeiroValorSQL(
                QStringLiteral("select DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = :EMPRESA and REVENDA = "
                               ":REVENDA and USUARIO = :USUARIO and DEPARTAMENTO is not null"),
                EmpresaRevenda(d.Empresa, d.Revenda).Inteiro(QStringLiteral("USUARIO"), vendedor.Usuario).Params);
        }
        if (!vendedor.Departamento.isValid() || vendedor.Departamento.toString().isEmpty()) {
            const QString login =
                PrimeiroValorSQL(QStringLiteral("select LOGIN from GER_USUARIO where USUARIO = :USUARIO"),
                                 TValoresSQL().Inteiro(QStringLiteral("USUARIO"), vendedor.Usuario).Params)
                    .toString();
            ParaComErro(cbPfMensagem,
                        QStringLiteral("O vendedor vinculado ao usuário %1 não está cadastrado na revenda %2.%3!\r"
                                       "Inclua o cadastro de um vendedor para este usuário para continuar o "
                                       "encaminhamento.")
                            .arg(login)
                            .arg(d.Empresa)
                            .arg(d.Revenda));
        }
        return vendedor;
    }
    // Here the seller code is read directly in the contact's branch, in one query for both user
    // and department.
    const QVariantList linha =
        PrimeiraLinhaSQL(QStringLiteral("select USUARIO, DEPARTAMENTO from FAT_VENDEDOR where EMPRESA = "
                                        ":EMPRESA and REVENDA = :REVENDA and VENDEDOR = :VENDEDOR"),
                         EmpresaRevenda(d.Empresa, d.Revenda).Inteiro(QStringLiteral("VENDEDOR"), d.Vendedor).Params);
    if (!linha.isEmpty()) {
        vendedor.Usuario = linha.at(0).toInt();
        vendedor.Departamento = linha.at(1);
    }
    return vendedor;
}

// The campaign's origin and description replace the given ones; its validity bounds the day.
void AplicaCampanha(TContatoCampanha& d, TDateTime& dia, TJSONCallback* cbPfMensagem) {
    const QVariantList campanha = PrimeiraLinhaSQL(
        QStringLiteral("select TIPO, DES_CAMPANHA, DTA_VALIDADE_INI, DTA_VALIDADE_FIM from CAC_CAMPANHA where "
                       "EMPRESA = :EMPRESA and CAMPANHA = :CAMPANHA"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), d.Empresa)
            .Inteiro(QStringLiteral("CAMPANHA"), d.Campanha)
            .Params);
    // An unknown campaign changes nothing: the given origin, description and day remain.
    if (campanha.isEmpty()) {
        return;
    }
    // Origem has to be replaced before AplicaParametrosOrigem runs, because it decides which
    // parameter table is read.
    d.Origem = campanha.at(0).toString();
    d.Descricao = campanha.at(1).toString();
    if (!campanha.at(3).isNull() &&
        DateOf(Aplicacao->DataProcessamento) > VariantAsDateTime(campanha.at(3))) {
        ParaComErro(cbPfMensagem, QStringLiteral("Data de processamento menor que a data final da campanha. Não "
                                                 "é possível gravar o contato."));
    }
    if (!campanha.at(2).isNull()) {
        const TDateTime inicio = VariantAsDateTime(campanha.at(2));
        // The campaign start can only push the day forward: with a day of 10 March, a start on the
        // 15th gives the 15th, and a start on the 1st leaves the 10th.
        if (inicio > dia) {
            dia = inicio;
        }
    }
}

// The parameters of the origin's area fill the form, type, subtype and traffic origin not given.
void AplicaParametrosOrigem(TContatoCampanha& d) {
    QString tabela;
    QString sufixo;
    // The origin selects the table, and for C and G also a column suffix. V reads FORMA_CONTATO
    // from VEI_PARAMETRO, while C reads FORMA_CONTATO_CON from CAC_PARAMETRO. Any other origin
    // reads no defaults.
    if (d.Origem == QLatin1String("P")) {
        tabela = QStringLiteral("PEC_PARAMETRO");
    } else if (d.Origem == QLatin1String("O") || d.Origem == QLatin1String("R")) {
        tabela = QStringLiteral("OFI_PARAMETRO");
    } else if (d.Origem == QLatin1String("V")) {
        tabela = QStringLiteral("VEI_PARAMETRO");
    } else if (d.Origem == QLatin1String("C") || d.Origem == QLatin1String("G")) {
        tabela = QStringLiteral("CAC_PARAMETRO");
        sufixo = d.Origem == QLatin1String("C") ? QStringLiteral("_CON") : QStringLiteral("_SEG");
    }
    if (!tabela.isEmpty()) {
        const QVariantList p = PrimeiraLinhaSQL(
            QStringLiteral("select FORMA_CONTATO%1, TIPO_CONTATO%1, SUB_TIPO_CONTATO%1, ORIGEM_TRAFEGO%1 from %2 "
                           "where EMPRESA = :EMPRESA and REVENDA = :REVENDA")
                .arg(sufixo, tabela),
            EmpresaRevenda(d.Empresa, d.Revenda).Params);
        if (!p.isEmpty()) {
            // The "not given" marks differ: 0 for contact form and traffic origin, -1 for type and
            // subtype. A type of 0 is therefore a given value and is kept.
            if (d.FormaContato == 0) {
                d.FormaContato = p.at(0).toInt();
            }
            if (d.TipoContato == -1) {
                d.TipoContato = p.at(1).toInt();
            }
            if (d.SubTipoContato == -1) {
                d.SubTipoContato = p.at(2).toInt();
            }
            if (d.OrigemTrafego == 0) {
                d.OrigemTrafego = p.at(3).toInt();
            }
        }
    }
    // The schedule year and month are kept only for origins O and R; for the rest they are stored
    // as 0.
    if (d.Origem != QLatin1String("O") && d.Origem != QLatin1String("R")) {
        d.AnoAgenda = 0;
        d.MesAgenda = 0;
    }
}

// Moves the day on while the seller is at the daily limit.
TDateTime DiaDentroDoLimite(const TContatoCampanha& d, TDateTime dia) {
    // Without a seller there is no limit to apply, so the day is returned as it came.
    if (d.Vendedor <= 0) {
        return dia;
    }
    const QVariantList vendedor =
        PrimeiraLinhaSQL(QStringLiteral("select USUARIO, NRO_CONTATOS from FAT_VENDEDOR where EMPRESA = :EMPRESA "
                                        "and REVENDA = :REVENDA and VENDEDOR = :VENDEDOR"),
                         EmpresaRevenda(d.Empresa, d.Revenda).Inteiro(QStringLiteral("VENDEDOR"), d.Vendedor).Params);
    // A missing seller row, or a limit that is null, zero or negative, means no limit. The loop
    // reads the row only after limite > 0, which guarantees that the row exists.
    const int limite = vendedor.isEmpty() ? 0 : vendedor.at(1).toInt();
    // With a limit of 10, a day already holding 10 contacts is passed over and one holding 9 is
    // taken. The loop ends because ProximoDiaUtil returns a later date each time or aborts when
    // the calendar runs out.
    while (limite > 0 && ContaContatosDia(vendedor.at(0).toInt(), d.Origem, dia) >= limite) {
        dia = ProximoDiaUtil(dia);
    }
    return dia;
}

// The column name doubles as the parameter name, which lets InsereContato build the column list
// and the marker list from the same strings.
void InteiroSeDado(TValoresSQL& valores, QStringList& colunas, const char* coluna, qint64 valor, bool dado) {
    if (dado) {
        colunas.append(QLatin1String(coluna));
        valores.Inteiro(QLatin1String(coluna), valor);
    }
}

void InsereContato(const TContatoCampanha& d, qint64 contato, TDateTime dataContato,
                   const TUsuarioVendedor& vendedor) {
    TValoresSQL valores = EmpresaRevenda(d.Empresa, d.Revenda);
    valores.Inteiro(QStringLiteral("CONTATO"), contato)
        .Data(QStringLiteral("DTA_CONTATO"), dataContato)
        .Texto(QStringLiteral("DES_CONTATO"), d.Descricao)
        .Inteiro(QStringLiteral("TIPO_CONTATO"), d.TipoContato)
        .Inteiro(QStringLiteral("SUB_TIPO_CONTATO"), d.SubTipoContato)
        .Inteiro(QStringLiteral("USUARIO"), vendedor.Usuario)
        .Inteiro(QStringLiteral("CLIENTE"), d.Cliente)
        .Inteiro(QStringLiteral("FORMA_CONTATO"), d.FormaContato)
        .Inteiro(QStringLiteral("ANO_AGENDAMENTO"), d.AnoAgenda)
        .Inteiro(QStringLiteral("MES_AGENDAMENTO"), d.MesAgenda)
        .Inteiro(QStringLiteral("ORIGEM_TRAFEGO"), d.OrigemTrafego)
        .Texto(QStringLiteral("ORIGEM"), d.Origem);
    // DEPARTAMENTO is in the fixed column list, so its marker must have a value in both cases; the
    // null carries an explicit type because there is no value to take it from.
    if (vendedor.Departamento.isValid() && !vendedor.Departamento.toString().isEmpty()) {
        valores.Inteiro(QStringLiteral("DEPARTAMENTO"), vendedor.Departamento.toLongLong());
    } else {
        valores.Nulo(QStringLiteral("DEPARTAMENTO"), ftLargeint);
    }
    QStringList opcionais;
    // The columns from here on are left out of the insert when not given. For revision type and
    // campaign, 0 means not given; for the three pending repair fields 0 is a real value and only
    // a negative number leaves them out.
    InteiroSeDado(valores, opcionais, "TIPO_REVISAO_SERVICO", d.TipoRevisaoServico, d.TipoRevisaoServico > 0);
    if (!d.Chassi.isEmpty()) {
        opcionais.append(QStringLiteral("CHASSI"));
        valores.Texto(QStringLiteral("CHASSI"), d.Chassi);
    }
    InteiroSeDado(valores, opcionais, "CAMPANHA", d.Campanha, d.Campanha > 0);
    InteiroSeDado(valores, opcionais, "CONTATO_REPARO_PEND", d.ContatoReparoPendente, d.ContatoReparoPendente >= 0);
    InteiroSeDado(valores, opcionais, "EMPRESA_REPARO_PEND", d.EmpresaReparoPendente, d.EmpresaReparoPendente >= 0);
    InteiroSeDado(valores, opcionais, "REVENDA_REPARO_PEND", d.RevendaReparoPendente, d.RevendaReparoPendente >= 0);
    QString colunas;
    QString marcas;
    // With CHASSI and CAMPANHA present, the loop yields ", CHASSI, CAMPANHA" and ", :CHASSI,
    // :CAMPANHA". Both are built in one pass, so columns and values stay in the same order.
    for (const QString& coluna : opcionais) {
        colunas += QStringLiteral(", ") + coluna;
        marcas += QStringLiteral(", :") + coluna;
    }
    // The seller's user is bound once as USUARIO and fills three columns: who opened the contact,
    // the original recipient and the current recipient.
    ExecutaSQL(QStringLiteral("insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, DTA_CONTATO, SITUACAO, "
                              "DES_CONTATO, ATIVO_PASSIVO, DEPARTAMENTO, TIPO_CONTATO, SUB_TIPO_CONTATO, "
                              "USUARIO_ABRIU, USUARIO_ENCAMINHADO_ORIGINAL, USUARIO_ENCAMINHADO, CLIENTE, "
                              "FORMA_CONTATO, FORMA_CADASTRO, ANO_AGENDAMENTO, MES_AGENDAMENTO, ORIGEM_TRAFEGO, "
                              "ORIGEM%1) values (:EMPRESA, :REVENDA, :CONTATO, :DTA_CONTATO, 'A', :DES_CONTATO, "
                              "'A', :DEPARTAMENTO, :TIPO_CONTATO, :SUB_TIPO_CONTATO, :USUARIO, :USUARIO, :USUARIO, "
                              ":CLIENTE, :FORMA_CONTATO, 'A', :ANO_AGENDAMENTO, :MES_AGENDAMENTO, "
                              ":ORIGEM_TRAFEGO, :ORIGEM%2)")
                   .arg(colunas, marcas),
               valores.Params);
}

}  // namespace

// The order of steps matters: the campaign may replace the origin, the origin picks the defaults
// and enters the daily count, and the count settles the day. Works on a copy, so the caller's data
// keeps its original values. Returns the number of the new contact.
qint64 GravaContatoCampanha(const TContatoCampanha& Dados, TJSONCallback* cbPfMensagem,
                            const TNumeroContato& Numero) {
    TContatoCampanha d = Dados;
    // A blank start date means the processing date; any other text goes through StrToDate.
    TDateTime dia = d.DataInicialContato.trimmed().isEmpty() ? DateOf(Aplicacao->DataProcessamento)
                                                             : StrToDate(d.DataInicialContato.trimmed());
    // A recent respondent stops the operation without any message, unlike the errors raised
    // through ParaComErro.
    if (RespondeuQuestionario(d)) {
        Abort();
    }
    const TUsuarioVendedor vendedor = UsuarioDoVendedor(d, cbPfMensagem);
    AplicaCampanha(d, dia, cbPfMensagem);
    AplicaParametrosOrigem(d);
    dia = DiaDentroDoLimite(d, dia);
    // The number is requested only after every check has passed, so an aborted attempt does not
    // use one up.
    const qint64 contato = Numero(d.Empresa, d.Revenda);
    // Any time part in the chosen day is dropped and replaced by the current time of day.
    InsereContato(d, contato, DateOf(dia) + TimeOf(Aplicacao->DataHora(true, false)), vendedor);
    return contato;
}

// Counts the contacts not yet closed that are forwarded to the user in the session's branch. A
// rescheduled contact counts on its new date: one from the 3rd moved to the 10th weighs on the
// 10th and no longer on the 3rd.
int ContaContatosDia(int Usuario, const QString& Origem, TDateTime Dia) {
    TValoresSQL valores = TValoresSQL().Sessao();
    valores.Inteiro(QStringLiteral("USUARIO"), Usuario)
        .Data(QStringLiteral("INICIO"), DateOf(Dia))
        .Data(QStringLiteral("FIM"), DateOf(Dia) + EncodeTime(23, 59, 59, 0));
    // V, R and K are always counted. A given origin is added to them, not used in their place, so
    // the result is the user's shared load plus that origin.
    QString origens = QStringLiteral("'V', 'R', 'K'");
    if (!Origem.trimmed().isEmpty()) {
        origens += QStringLiteral(", :ORIGEM");
        valores.Texto(QStringLiteral("ORIGEM"), Origem);
    }
    return PrimeiroValorSQL(QStringLiteral("select count(*) from CAC_CONTATO where EMPRESA = :EMPRESA and "
                                           "REVENDA = :REVENDA and USUARIO_ENCAMINHADO = :USUARIO and ORIGEM in "
                                           "(%1) and coalesce(DTA_NOVO_CONTATO, DTA_CONTATO) between :INICIO and "
                                           ":FIM and SITUACAO <> 'F'")
                                .arg(origens),
                            valores.Params)
        .toInt();
}

// The search starts after 23:59:59 of the given day, so that day itself is never returned, even
// when it is a working day.
TDateTime ProximoDiaUtil(TDateTime Data) {
    const QVariant dia = PrimeiroValorSQL(
        QStringLiteral("select min(DTA_CALENDARIO) from GER_CALENDARIO where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and DTA_CALENDARIO > :DATA and TIPO_DA_DATA = 'N'"),
        TValoresSQL().Sessao().Data(QStringLiteral("DATA"), DateOf(Data) + EncodeTime(23, 59, 59, 0)).Params);
    // min() returns a row even when no date qualifies, with a null in it, so the value has to be
    // tested and not the presence of a row. Aborting here also keeps DiaDentroDoLimite from
    // looping forever.
    if (!dia.isValid() || dia.toString().isEmpty()) {
        Abort();
    }
    int hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
    DecodeTime(Data, hora, minuto, segundo, milissegundo);
    // Only the hour is carried over: Friday 14:35 becomes Monday 14:00 when the weekend is not
    // marked N.
    return DateOf(VariantAsDateTime(dia)) + EncodeTime(hora, 0, 0, 0);
}

// Returns the first day in Dias, in the order given, on which the seller is below the daily limit.
// A result of 0 means no day, either because all are full or because the seller has no positive
// limit.
TDateTime BuscaDiaLivreVendedor(int Vendedor, const QList<TDateTime>& Dias) {
    const QVariantList vendedor = PrimeiraLinhaSQL(
        QStringLiteral("select USUARIO, NRO_CONTATOS from FAT_VENDEDOR where EMPRESA = :EMPRESA and REVENDA = "
                       ":REVENDA and VENDEDOR = :VENDEDOR"),
        TValoresSQL().Sessao().Inteiro(QStringLiteral("VENDEDOR"), Vendedor).Params);
    const int limite = vendedor.isEmpty() ? 0 : std::max(0, vendedor.at(1).toInt());
    if (limite == 0) {
        return 0;
    }
    for (const TDateTime dia : Dias) {
        // Unlike ContaContatosDia, this counts contacts of every origin and situation, closed ones
        // included, and looks at DTA_CONTATO alone, so a rescheduled contact stays on its first
        // date.
        const int contatos =
            PrimeiroValorSQL(QStringLiteral("select count(*) from CAC_CONTATO where EMPRESA = :EMPRESA and "
                                            "REVENDA = :REVENDA and USUARIO_ENCAMINHADO = :USUARIO and "
                                            "DTA_CONTATO between :INICIO and :FIM"),
                             TValoresSQL()
                                 .Sessao()
                                 .Inteiro(QStringLiteral("USUARIO"), vendedor.at(0).toInt())
                                 .Data(QStringLiteral("INICIO"), DateOf(dia) + EncodeTime(0, 1, 0, 0))
                                 .Data(QStringLiteral("FIM"), DateOf(dia) + EncodeTime(23, 59, 0, 0))
                                 .Params)
                .toInt();
        if (contatos < limite) {
            // The day is returned exactly as it was in the list, with any time part it had.
            return dia;
        }
    }
    return 0;
}

QString BuscaDescricaoRevisao(int TipoRevisaoServico) {
    const QVariant descricao = PrimeiroValorSQL(
        QStringLiteral("select DES_REVISAO_SERVICO from OFI_REVISAO_SERVICO where TIPO_REVISAO_SERVICO = :TIPO"),
        TValoresSQL().Inteiro(QStringLiteral("TIPO"), TipoRevisaoServico).Params);
    // The separator is part of the result, so the text can be appended directly to another
    // description; without a row nothing is added.
    return descricao.isValid() ? QStringLiteral(" - ") + descricao.toString() : QString();
}

namespace {

// The dotted triples of a comma list, quotes removed; a triple that is not three numbers is left out.
QList<QList<int>> Triplas(const QString& lista) {
    QList<QList<int>> triplas;
    // Quotes are removed from the whole text before splitting, so "'1.2.30','1.2.x'" gives the
    // single triple 1, 2, 30.
    for (const QString& item : QString(lista).remove(QLatin1Char('\'')).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList partes = item.trimmed().split(QLatin1Char('.'));
        QList<int> tripla;
        for (const QString& parte : partes) {
            bool ok = false;
            tripla.append(parte.trimmed().toInt(&ok));
            if (!ok) {
                // Emptying the partial triple makes it fail the size test below, which drops this
                // item while the rest of the list is still read.
                tripla.clear();
                break;
            }
        }
        if (tripla.size() == 3) {
            triplas.append(tripla);
        }
    }
    return triplas;
}

// The active seller of the user who first received the customer's newest contact.
int VendedorUltimoContato(int Cliente, const QString& Departamentos, int TipoFuncao) {
    TValoresSQL valores = TValoresSQL().Sessao();
    valores.Inteiro(QStringLiteral("CLIENTE"), Cliente);
    QString sql = QStringLiteral(
        "select FV.VENDEDOR, coalesce(FV.ATIVO, 'S') from CAC_CONTATO CCO, FAT_VENDEDOR FV where CCO.EMPRESA = "
        ":EMPRESA and CCO.REVENDA = :REVENDA and CCO.CLIENTE = :CLIENTE and FV.USUARIO = "
        "CCO.USUARIO_ENCAMINHADO_ORIGINAL");
    // Type 0 accepts only function O and type 1 only V; any other number accepts both.
    if (TipoFuncao == 0) {
        sql += QStringLiteral(" and FV.FUNCAO = 'O'");
    } else if (TipoFuncao == 1) {
        sql += QStringLiteral(" and FV.FUNCAO = 'V'");
    } else {
        sql += QStringLiteral(" and FV.FUNCAO in ('O', 'V')");
    }
    const QList<QList<int>> departamentos = Triplas(Departamentos);
    if (!departamentos.isEmpty()) {
        QStringList condicoes;
        for (int i = 0; i < departamentos.size(); ++i) {
            // Each triple gets numbered parameters, E0, R0 and D0 for the first, and the
            // conditions are joined with "or", so a seller in any of the departments qualifies.
            condicoes.append(
                QStringLiteral("(FV.EMPRESA = :E%1 and FV.REVENDA = :R%1 and FV.DEPARTAMENTO = :D%1)").arg(i));
            valores.Inteiro(QStringLiteral("E%1").arg(i), departamentos[i][0])
                .Inteiro(QStringLiteral("R%1").arg(i), departamentos[i][1])
                .Inteiro(QStringLiteral("D%1").arg(i), departamentos[i][2]);
        }
        // The outer parentheses keep the "or" list from escaping the customer and branch
        // conditions before it.
        sql += QStringLiteral(" and (") + condicoes.join(QStringLiteral(" or ")) + QLatin1Char(')');
    } else {
        // The join goes by user alone, and a user may have seller records in several branches.
        // Without a department list, this ties the seller to the branch of the contact.
        sql += QStringLiteral(" and FV.EMPRESA = CCO.EMPRESA and FV.REVENDA = CCO.REVENDA");
    }
    const QVariantList linha = PrimeiraLinhaSQL(sql + QStringLiteral(" order by CCO.CONTATO desc"), valores.Params);
    // Only the newest matching contact is considered. If its seller is inactive the result is 0,
    // and older contacts are not tried.
    return !linha.isEmpty() && linha.at(1).toString() == QLatin1String("S") ? linha.at(0).toInt() : 0;
}

}  // namespace

// Picks a seller for the customer from the given list, then optionally from the latest contact.
// Returns 0 when neither source has one.
int BuscaVendedorCliente(int Cliente, const QString& Vendedores, const QString& Departamentos, bool MantemAchado,
                         int TipoFuncao, const QList<TVendedorCliente>& VendedoresCliente, bool UltimoVendedor) {
    int vendedor = 0;
    // The order of Vendedores decides: its first triple that is linked to the customer wins,
    // whatever the order of VendedoresCliente. Company, branch and seller must all match, since a
    // seller code alone does not name the branch.
    for (const QList<int>& tripla : Triplas(Vendedores)) {
        for (const TVendedorCliente& linha : VendedoresCliente) {
            if (linha.Empresa == tripla[0] && linha.Revenda == tripla[1] && linha.Vendedor == tripla[2] &&
                linha.Cliente == Cliente) {
                vendedor = linha.Vendedor;
                break;
            }
        }
        if (vendedor > 0) {
            break;
        }
    }
    // The latest contact is consulted when nothing was found or when the found seller need not be
    // kept. With 7 found and 9 from the latest contact, the result is 7 if MantemAchado is true
    // and 9 otherwise.
    if (UltimoVendedor && (vendedor < 1 || !MantemAchado)) {
        // A result of 0 does not overwrite, so a seller found in the list survives when the latest
        // contact gives no active one.
        if (const int ultimo = VendedorUltimoContato(Cliente, Departamentos, TipoFuncao); ultimo > 0) {
            vendedor = ultimo;
        }
    }
    return vendedor;
}
