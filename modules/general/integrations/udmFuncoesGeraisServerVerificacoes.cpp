/*
 * Runs three independent checks against the database and hands back results or warnings. The
 * credit check works by handshake: it inserts a command row under a new number, polls that row
 * until its STATUS is filled, and only then reads the answer table. The space check brings each
 * database engine's figures into one structure in megabytes, so the same thresholds serve them
 * all, and then looks at the update service. The cost-centre check is a single joined query. They
 * share no state of their own, only the connection and settings held by dmConexao and Aplicacao.
 */
#include "modules/general/integrations/udmFuncoesGeraisServerVerificacoes.h"

#include <QFileInfo>
#include <QThread>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/messages/QORUtilsMensagens.h"
#include "core/context/uAplicacao.h"
#include "core/connection/udmConexao.h"
#include "modules/general/session/uValoresSQL.h"
#include "modules/general/session/udmGeralServer.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextUtils.h"
#include "core/sql/QORUtilsSQL.h"

namespace VerificacoesServer {
namespace {

// VerificaClienteSAP counts two attempts for each second of waiting, which holds only while this
// is half a second; change both together.
constexpr int kIntervaloMs = 500;

// The text before SeparadorMensagem gives the kind of message. Without a callback the warning is
// dropped, so callers need not test for one.
void Avisa(TJSONCallback* cb, const QString& texto) {
    if (cb)
        cb->Execute(nlohmann::json((QStringLiteral("mtWarning") + SeparadorMensagem + texto).toStdString()));
}

// An ERP amount: its decimal point read as the configured decimal comma.
bool LeValor(const QVariant& texto, double& valor) {
    // Zeroed first, so an earlier figure does not linger when the text cannot be read. "1234.56"
    // is passed on as "1234,56".
    valor = 0;
    return TryStrToFloat(texto.toString().trimmed().replace(QLatin1Char('.'), QLatin1Char(',')), valor);
}

// No such row, a STATUS still null and a database error all count as "not answered yet", so a
// passing error during the wait costs one attempt instead of ending the check.
bool StatusDoComando(qint64 id) {
    try {
        return PrimeiroValorSQL(QStringLiteral("select STATUS from IWS_COMANDO where PROCESSO = 'LIM CRED' and ID = "
                                               ":ID and STATUS is not null"),
                                TValoresSQL().Inteiro(QStringLiteral("ID"), id).Params)
            .isValid();
    } catch (const Exception&) {
        return false;
    }
}

// One data file's figures, in megabytes.
struct TEspaco {
    // LeEspacos fills this structure by position, so the field order must match the column order
    // of both select statements in Espacos.
    QString Nome;
    QString AutoExtensivel;
    // PercentualLivre is the free share of the allocated size, Real, and not of Maximo.
    double Maximo = 0, Real = 0, Ocupado = 0, PercentualLivre = 0;
};

// The embedded engine has one data file, the database itself, which grows up to its page limit.
std::vector<TEspaco> EspacosEmbutido() {
    const auto pragma = [](const char* nome) {
        return PrimeiroValorSQL(QStringLiteral("select * from pragma_") + QLatin1String(nome) + QStringLiteral("()"))
            .toDouble();
    };
    // Page size in megabytes. With pages of 4096 bytes, 2560 pages make a Real of 10; if 256 of
    // them are on the free list, livre is 1, Ocupado 9 and PercentualLivre 10.
    const double pagina = pragma("page_size") / 1024.0 / 1024.0;
    TEspaco e;
    e.Nome = QFileInfo(Aplicacao->DataBase).fileName();
    // "YES" keeps this file out of the fixed-size warning, so only the comparison with Maximo can
    // report it.
    e.AutoExtensivel = QStringLiteral("YES");
    e.Maximo = std::round(pragma("max_page_count") * pagina);
    e.Real = pragma("page_count") * pagina;
    const double livre = pragma("freelist_count") * pagina;
    e.Ocupado = e.Real - livre;
    e.PercentualLivre = e.Real > 0 ? 100.0 * livre / e.Real : 0;
    return {e};
}

std::vector<TEspaco> LeEspacos(const QString& sql) {
    std::vector<TEspaco> espacos;
    for (const QVariantList& l : LinhasSQL(sql))
        espacos.push_back({l.at(0).toString(), l.at(1).toString(), l.at(2).toDouble(), l.at(3).toDouble(),
                           l.at(4).toDouble(), l.at(5).toDouble()});
    return espacos;
}

std::vector<TEspaco> Espacos() {
    // The embedded engine is tested first, so BancoDados matters only for a server connection; any
    // server other than SQLSERVER gets the Oracle query.
    if (dmConexao->SQLConnection->Embedded())
        return EspacosEmbutido();
    // SQL Server counts these sizes in pages of 8 KB, hence 128 to a megabyte: a SIZE of 12800 is
    // 100 MB. An unlimited file has MAX_SIZE -1, which rounds to 0, and the caller's test for a
    // Maximo above 0 then skips the comparison with it. A GROWTH of 0 means a fixed size.
    if (Aplicacao->BancoDados == QLatin1String("SQLSERVER"))
        return LeEspacos(QStringLiteral(
            "select NAME TABLESPACE_NAME, case when GROWTH = 0 then 'NO' else 'YES' end AUTOEXTENSIBLE, "
            "round(MAX_SIZE / 128.0, 0) TAMANHO_MAXIMO, round(SIZE / 128.0, 0) TAMANHO_REAL, round(SIZE / 128.0 - "
            "(SIZE - cast(FILEPROPERTY(NAME, 'SpaceUsed') as int)) / 128.0, 0) ESPACO_OCUPADO, "
            "coalesce(round(100 * ((SIZE - cast(FILEPROPERTY(NAME, 'SpaceUsed') as int)) / 128.0) / nullif(SIZE / "
            "128.0, 0), 2), 0) PERCENTUAL_LIVRE from SYS.DATABASE_FILES where TYPE_DESC = 'ROWS'"));
    // A completely full tablespace has no row in DBA_FREE_SPACE, so nvl turns its missing sum into
    // 0 free bytes. Files that cannot extend have MAXBYTES 0, so their Maximo is 0. The PERMANENT
    // filter leaves out temporary and undo tablespaces.
    return LeEspacos(QStringLiteral(
        "select D.TABLESPACE_NAME, D.AUTOEXTENSIBLE, round(sum(D.MAXBYTES) / 1024 / 1024) TAMANHO_MAXIMO, "
        "round(sum(D.BYTES) / 1024 / 1024) TAMANHO_REAL, round(sum(D.BYTES) / 1024 / 1024 - nvl((select "
        "sum(F.BYTES) from SYS.DBA_FREE_SPACE F where F.TABLESPACE_NAME = D.TABLESPACE_NAME), 0) / 1024 / 1024) "
        "ESPACO_OCUPADO, nvl(100 * nvl((select sum(F.BYTES) from SYS.DBA_FREE_SPACE F where F.TABLESPACE_NAME = "
        "D.TABLESPACE_NAME), 0) / sum(D.BYTES), 0) PERCENTUAL_LIVRE from SYS.DBA_DATA_FILES D, SYS.DBA_TABLESPACES "
        "T where T.TABLESPACE_NAME = D.TABLESPACE_NAME and D.TABLESPACE_NAME not in ('SYSAUX', 'SYSTEM') and "
        "T.CONTENTS = 'PERMANENT' group by D.TABLESPACE_NAME, D.AUTOEXTENSIBLE order by 4 desc"));
}

QString Percentual(double valor) {
    return FormatFloat(QStringLiteral("0.00"), valor);
}

// The update service's last run, more than a day ago: logged and told. Its errors are ignored.
void VerificaServicoAtualizador(TJSONCallback* cb) {
    try {
        // Subtracting dates in Oracle already gives days with a fraction, the unit the comparison
        // below expects.
        const QString diferenca = DialetoOracle(Aplicacao->BancoDados)
                                      ? QStringLiteral("SYSDATE - ULTIMA_BUSCA_SCRIPT")
                                      : QStringLiteral("cast(CURRENT_TIMESTAMP - ULTIMA_BUSCA_SCRIPT as float)");
        const QVariant dias = PrimeiroValorSQL(QStringLiteral("select ") + diferenca +
                                               QStringLiteral(" from GER_EMPRESA where EMPRESA = 1"));
        // The margin of 0.0005 day is about 43 seconds: 1.0003 days passes quietly and 1.001
        // warns. A missing company row or an empty date gives no warning either.
        if (!dias.isValid() || dias.isNull() || dias.toDouble() <= 1 + 0.0005)
            return;
        const QString texto = QStringLiteral(
            "O serviço [Vorn - Serviço atualizador da base de dados] deve ser instalado e precisa estar em execução no "
            "Windows da máquina servidora de aplicação!");
        TValoresSQL v;
        v.Inteiro(QStringLiteral("USUARIO"), Aplicacao->Usuario)
            .Data(QStringLiteral("DATA"), Aplicacao->DataHora(true, false))
            .Texto(QStringLiteral("MENSAGEM"), texto);
        // The log row is written before the warning is sent, so an insert that raises also skips
        // the warning.
        ExecutaSQL(QStringLiteral("insert into GER_LOG_ERRO (USUARIO, DTA_ERRO, FORMULARIO, EMESSAGE, SQL, MENSAGEM, "
                                  "EMPRESA, REVENDA, VORN_DMS) values (:USUARIO, :DATA, null, null, null, :MENSAGEM, "
                                  "null, null, 'B')"),
                   v.Params);
        Avisa(cb, texto);
    } catch (const Exception&) {
        // A check of the installation must never stop the caller.
    }
}

}  // namespace

// The stages are chained by resposta: insert the command, wait for its status, read the answer,
// each run only if the one before succeeded. The number and the waiting time are read outside the
// try blocks, so an exception from either reaches the caller instead of becoming false.
bool VerificaClienteSAP(int pCliente, double& pVlrLimite, double& pVlrUtilizado, double& pVlrDisponivel,
                        int& pCodClienteFaturamento) {
    // The outputs get their defaults before anything can fail: zero amounts, and the asked
    // customer as the one to bill.
    pVlrLimite = pVlrUtilizado = pVlrDisponivel = 0;
    pCodClienteFaturamento = pCliente;
    bool resposta = true;
    const qint64 id = dmGeralServer->BuscaProximoNumeroTran(dmConexao->SQLConnection, 1, 1,
                                                            QStringLiteral("IWS_COMANDO"), QStringLiteral("ID"), 1);
    const QVariant espera = PrimeiroValorSQL(
        QStringLiteral("select TEMPOESPERA_SAP from GER_REVENDA where EMPRESA = :EMPRESA and REVENDA = :REVENDA"),
        TValoresSQL().Sessao().Params);
    // The 45 applies only when no valid value comes back; a configured 0 is kept and still allows
    // one attempt.
    const int segundos = espera.isValid() ? espera.toInt() : 45;
    try {
        ExecutaSQL(QStringLiteral("insert into IWS_COMANDO (ID, PROCESSO, COMPLEMENTO_SQL) values (:ID, 'LIM CRED', "
                                  ":CLIENTE)"),
                   TValoresSQL().Inteiro(QStringLiteral("ID"), id).Texto(QStringLiteral("CLIENTE"),
                                                                        QString::number(pCliente)).Params);
    } catch (const Exception&) {
        resposta = false;
    }
    // Kept apart from resposta so that only a timeout, and not a failed insert or an unreadable
    // answer, sets the limit to -1 at the end.
    bool esgotado = false;
    if (resposta) {
        bool achou = false;
        // With 45 seconds this makes 91 attempts and 90 pauses, 45 seconds of sleep plus the time
        // of the queries. The first attempt comes without a pause, and the calling thread is
        // blocked throughout.
        for (int tentativa = 0; tentativa < 2 * segundos + 1 && !achou; ++tentativa) {
            if (tentativa > 0)
                QThread::msleep(kIntervaloMs);
            achou = StatusDoComando(id);
        }
        esgotado = !achou;
        resposta = achou;
    }
    if (resposta) {
        QVariantList r;
        try {
            // The answer is found by customer and not by command number: customer 123 is looked up
            // as "LC123". An error here leaves r empty, which then counts as no answer.
            r = PrimeiraLinhaSQL(QStringLiteral("select MESSAGE_V1, MESSAGE_V2, MESSAGE_V3, MESSAGE_V4 from "
                                                "IWS_SAP_RETORNO where ID_REGISTRO = :REGISTRO"),
                                 TValoresSQL().Texto(QStringLiteral("REGISTRO"),
                                                     QStringLiteral("LC") + QString::number(pCliente)).Params);
        } catch (const Exception&) {
        }
        resposta = !r.isEmpty();
        if (resposta) {
            // The single & is deliberate in effect: unlike &&, it reads all three amounts even
            // when the first is unreadable, so each output is set from its own column.
            resposta = LeValor(r.at(0), pVlrLimite) & LeValor(r.at(1), pVlrUtilizado) & LeValor(r.at(2), pVlrDisponivel);
            const QString v4 = r.at(3).toString().trimmed();
            // MESSAGE_V4 holds a customer code, an @ and an optional mark. For "4711@X", arroba is
            // 5 of 6 characters, the code is "4711" and the X makes the result false; for "4711@"
            // nothing follows the @, so no mark is read.
            const int arroba = Pos(QStringLiteral("@"), v4);
            const QString codigo = Copy(v4, 1, arroba - 1);
            if (arroba < v4.size() && Copy(v4, arroba + 1, 1) == QLatin1String("X"))
                resposta = false;
            // Looked up even after an X, so the customer to bill can change while the result is
            // false. A code that no customer has leaves pCliente in place.
            if (!codigo.isEmpty()) {
                const QVariant cliente = PrimeiroValorSQL(
                    QStringLiteral("select CLIENTE from FAT_CLIENTE where COD_CLIENTE_SAP = :CODIGO"),
                    TValoresSQL().Texto(QStringLiteral("CODIGO"), codigo).Params);
                if (cliente.isValid())
                    pCodClienteFaturamento = cliente.toInt();
            }
        }
    }
    if (esgotado)
        pVlrLimite = -1;
    return resposta;
}

void VerificaTablespaces(TJSONCallback* cbPfMensagem) {
    const QVariantList parametros = PrimeiraLinhaSQL(
        QStringLiteral("select PCT_LIVRE_BD, TAMANHO_MAXIMO_BD from GER_REVENDA where EMPRESA = 1 and REVENDA = 1"));
    const double pctLivre = parametros.isEmpty() ? 0 : parametros.at(0).toDouble();
    const double maximoBanco = parametros.isEmpty() ? 0 : parametros.at(1).toDouble();
    // A percentage of 0, or no row for company 1 and branch 1, switches off the space warnings
    // alone; the update service is checked in any case.
    if (pctLivre > 0) {
        double total = 0;
        for (const TEspaco& e : Espacos()) {
            // The fraction is cut off before comparing, so with a threshold of 10 a file with 10.9
            // percent free already counts as nearly full.
            const bool quaseCheio = std::trunc(e.PercentualLivre) <= pctLivre;
            if (quaseCheio && e.AutoExtensivel == QLatin1String("NO")) {
                Avisa(cbPfMensagem, QStringLiteral("O tamanho da tablespace <%1> precisará ser aumentado em breve e a "
                                                   "mesma não está definida como autoexpansível. Percentual de espaço "
                                                   "livre [%2]. Em caso de dúvidas contate seu administrador do banco "
                                                   "de dados.")
                                        .arg(e.Nome, Percentual(e.PercentualLivre)));
            } else if (quaseCheio && e.Maximo > 0 && 100 - e.Ocupado / e.Maximo * 100 <= pctLivre) {
                // A file that can grow is reported only when its maximum is near as well: 950 MB
                // used of 1000 leaves 5 percent, which is within a threshold of 10. The percentage
                // shown is therefore the share left of the maximum, not of the allocated size.
                Avisa(cbPfMensagem, QStringLiteral("O tamanho da tablespace <%1> precisará ser aumentado em breve e a "
                                                   "mesma já está com o seu tamanho máximo. Percentual de espaço "
                                                   "livre [%2]. Em caso de dúvidas contate seu administrador do banco "
                                                   "de dados.")
                                        .arg(e.Nome, Percentual(100 - e.Ocupado / e.Maximo * 100)));
            }
            // Counted for every file, warned about or not, since the sum is compared with the
            // limit of the whole database.
            total += std::trunc(e.Ocupado);
        }
        // maximoBanco is in megabytes like the total: 9500 used of 10000 leaves 5 percent. A limit
        // of 0 skips the test and avoids the division.
        if (maximoBanco > 0 && 100 - total * 100 / maximoBanco <= pctLivre)
            Avisa(cbPfMensagem, QStringLiteral("O tamanho máximo da base de dados definido em Empresas e Revendas, aba "
                                               "[Parâmetros], subaba [Troca de Senha/Banco de Dados] está para ser "
                                               "atingido. Percentual de espaço livre [%1]. Em caso de dúvidas contate "
                                               "seu administrador do banco de dados.")
                                    .arg(Percentual(100 - total * 100 / maximoBanco)));
    }
    VerificaServicoAtualizador(cbPfMensagem);
}

// All joins are inner, so a seller without a department, or a department without a cost centre,
// yields no row; the result is then false and pMensagemInativo keeps its earlier content.
bool VerificaCentroCustoInativo(int pEmpresa, int pRevenda, int pVendedor, QString& pMensagemInativo) {
    const QVariantList l = PrimeiraLinhaSQL(
        QStringLiteral("select C.CENTRO_CUSTO, C.DES_CENTRO_CUSTO, D.DEPARTAMENTO, D.NOME, V.NOME, "
                       "C.INATIVO_CONSULTAS from FAT_VENDEDOR V inner join GER_DEPARTAMENTO D on D.EMPRESA = "
                       "V.EMPRESA and D.REVENDA = V.REVENDA and D.DEPARTAMENTO = V.DEPARTAMENTO inner join "
                       "CTB_REL_CCUSTO_DEPTO R on R.EMPRESA = D.EMPRESA and R.REVENDA = D.REVENDA and "
                       "R.DEPARTAMENTO = D.DEPARTAMENTO inner join CTB_CENTRO_CUSTO C on C.EMPRESA = R.EMPRESA and "
                       "C.REVENDA = R.REVENDA and C.CENTRO_CUSTO = R.CENTRO_CUSTO where V.EMPRESA = :EMPRESA and "
                       "V.REVENDA = :REVENDA and V.VENDEDOR = :VENDEDOR"),
        TValoresSQL()
            .Inteiro(QStringLiteral("EMPRESA"), pEmpresa)
            .Inteiro(QStringLiteral("REVENDA"), pRevenda)
            .Inteiro(QStringLiteral("VENDEDOR"), pVendedor)
            .Params);
    if (l.isEmpty())
        return false;
    // The multi-argument form of arg replaces all places in one pass, so a name that itself
    // contains "%1" is not replaced again.
    pMensagemInativo = QStringLiteral("ATENÇÃO: Centro de Custo [%1 - %2] do Departamento [%3 - %4] do Vendedor [%5] "
                                      "está inativo.\r\nVerifique o cadastro do Centro de Custo no Menu: Contabilidade "
                                      "> Cadastros > Centro Custo")
                           .arg(l.at(0).toString(), l.at(1).toString(), l.at(2).toString(), l.at(3).toString(),
                                l.at(4).toString());
    // Only "S" means inactive; an empty or null flag counts as active.
    return l.at(5).toString() == QLatin1String("S");
}

}  // namespace VerificacoesServer
