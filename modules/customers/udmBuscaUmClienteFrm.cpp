/*
 * Turns the filled search filters into one customer query and lists the vehicles a customer
 * currently owns. RealizaBuscaCliente takes either the plate query or a general one that grows by
 * a condition per filter, then blanks personal data where the LGPD check asks for it. Typed values
 * travel as bound parameters, and just fixed fragments are joined into the SQL. The datasets
 * returned are children of this module, so they must not be used after it is destroyed.
 */
#include "modules/customers/udmBuscaUmClienteFrm.h"

#include "core/context/uAplicacao.h"
#include "modules/customers/uServicosClientes.h"
#include "modules/general/session/udmGeral.h"
#include "platform/data/Field.h"
#include "core/sql/QORUtilsSQL.h"

TdmBuscaUmClienteFrm* dmBuscaUmClienteFrm = nullptr;

namespace {

// The column order counts: both searches end in "order by 2", which sorts by FC.NOME as long as it
// stays second. The LGPD step also finds its columns by these names.
const QString kColunas = QStringLiteral(
    "select FC.CLIENTE, FC.NOME, FC.LOGRADOURO_ENTREGA, FC.BLOQUEIO_CREDITO, FC.UF_ENTREGA, FC.DDD_TELEFONE, "
    "FC.TELEFONE, FPF.CPF CPF, FPJ.CGC CGC, FC.MUNICIPIO_ENTREGA, FC.FAX, FC.DDD_FAX, FC.DDD_CELULAR, "
    "FC.CELULAR, FPJ.DN");

// The customers with their person and company rows, in the database kind's join form.
QString Origem(const QString& outrasTabelas, const QString& juncoes) {
    // Oracle's form puts the outer joins, marked (+), in the where clause. Both forms end inside a
    // where, so callers can append conditions starting with "and"; outrasTabelas has to begin with
    // a comma.
    if (DialetoOracle(Aplicacao->BancoDados)) {
        return QStringLiteral(" from FAT_CLIENTE FC, FAT_PESSOA_FISICA FPF, FAT_PESSOA_JURIDICA FPJ") +
               outrasTabelas +
               QStringLiteral(" where FC.CLIENTE = FPF.CLIENTE (+) and FC.CLIENTE = FPJ.CLIENTE (+) ") +
               juncoes;
    }
    // FC.CLIENTE = FC.CLIENTE holds for any non-null key; it just opens the where clause for the
    // conditions that follow.
    return QStringLiteral(
               " from FAT_CLIENTE FC LEFT JOIN FAT_PESSOA_FISICA FPF on FC.CLIENTE = FPF.CLIENTE LEFT JOIN "
               "FAT_PESSOA_JURIDICA FPJ on FC.CLIENTE = FPJ.CLIENTE") +
           outrasTabelas + QStringLiteral(" where FC.CLIENTE = FC.CLIENTE ") + juncoes;
}

}  // namespace

TdmBuscaUmClienteFrm::TdmBuscaUmClienteFrm(QObject* owner) : TdmModeloPadrao(owner) {
    setObjectName(QStringLiteral("dmBuscaUmClienteFrm"));
}

TResultadoBuscaOnShow TdmBuscaUmClienteFrm::BuscaOnShow() {
    TResultadoBuscaOnShow resultado;
    resultado.PermissaoFuncao82 = dmGeral->PermissaoFuncao(Aplicacao->Usuario, 82);
    resultado.PermissaoFuncao83 = dmGeral->PermissaoFuncao(Aplicacao->Usuario, 83);
    return resultado;
}

TResultadoRealizaBusca TdmBuscaUmClienteFrm::RealizaBuscaCliente(const TParametrosRealizaBusca& pFiltros) {
    TResultadoRealizaBusca resultado;
    const QString conjuge =
        pFiltros.FBuscaPossivelConjugeDependente
            ? QStringLiteral(" and FC.FISJUR = 'F' and FC.TIPO_DEPENDENTE NOT IN ('C', 'D') ")
            : QString();
    const qint64 codigo = static_cast<qint64>(pFiltros.FiPvClienteSelecionado);
    const bool nome = !pFiltros.FEdtNomeCliText.isEmpty();
    const bool telefone = !pFiltros.FEdtCelularCliText.isEmpty();
    const bool placa = !pFiltros.FEdtPlacaVeiText.isEmpty();
    const bool dn = !pFiltros.FEdtDNText.isEmpty();
    // Prevents a search over the whole customer table. The third-party supplier flag may stand
    // alone because it adds a condition of its own. On this exit no dataset is created, so the
    // caller has to look at MensagemErro first.
    if (!nome && !telefone && !placa && !dn && codigo == 0 && !pFiltros.FBuscaFornecedoreServicoTerceiro) {
        resultado.MensagemErro = QStringLiteral("Campo requerido não informado. [%1]")
                                     .arg(QStringLiteral("Nome do Cliente ou Telefone"));
        return resultado;
    }
    TValoresSQL valores;
    QString sql;
    const QString terceiro = pFiltros.FBuscaFornecedoreServicoTerceiro
                                 ? QStringLiteral(" and FC.FORNEC_SERVICO_TERCEIRO = 'S' ")
                                 : QString();
    const QString ativos =
        QStringLiteral(" and ((FC.INATIVO_CONSULTAS = 'N') or (FC.INATIVO_CONSULTAS is null))");
    // A filled plate takes precedence: name, phone, DN and code are then left out of the query.
    // The plate must match exactly, with no wildcard added.
    if (placa) {
        valores.Texto(QStringLiteral("PLACA"), pFiltros.FEdtPlacaVeiText);
        sql = kColunas +
              Origem(QStringLiteral(", OFI_FICHA_SEGUIMENTO FS, OFI_FICHA_PROPRIETARIO FP"),
                     QStringLiteral("and FS.CHASSI = FP.CHASSI and FP.CLIENTE = FC.CLIENTE and "
                                    "FP.PROPRIETARIO_ATUAL = 'S' and FS.PLACA = :PLACA")) +
              ativos + conjuge + terceiro + QStringLiteral(" order by 2 ");
    } else {
        sql = kColunas + Origem(QString(), QString()) + conjuge;
        if (nome) {
            // Matches by beginning: SILVA becomes "SILVA%", which finds SILVA JOSE but not JOSE
            // SILVA.
            valores.Texto(QStringLiteral("NOME"), pFiltros.FEdtNomeCliText + QLatin1Char('%'));
            sql += QStringLiteral(" and FC.NOME like :NOME");
        }
        if (telefone) {
            valores.InteiroDoTexto(QStringLiteral("TELEFONE"), pFiltros.FEdtCelularCliText);
            // One bound value serves both comparisons, so the number is found as a landline or as
            // a mobile. The area code is not compared.
            sql += QStringLiteral(" and ((FC.TELEFONE = :TELEFONE) or (FC.CELULAR = :TELEFONE))");
        }
        if (dn) {
            valores.Texto(QStringLiteral("DN"), pFiltros.FEdtDNText + QLatin1Char('%'));
            sql += QStringLiteral(" and FPJ.DN like :DN");
        }
        if (codigo > 0) {
            valores.Inteiro(QStringLiteral("CLIENTE"), codigo);
            sql += QStringLiteral(" and FC.CLIENTE = :CLIENTE");
        }
        // The order clause has to come last, after the optional conditions have been added.
        sql += terceiro + ativos + QStringLiteral(" order by 2 ");
    }
    auto linhas = ConsultaDataSet(sql, valores.Params);
    if (pFiltros.FConsulta_LGPD) {
        for (linhas->First(); !linhas->Eof(); linhas->Next()) {
            // Runs one query per row found, so a broad search with this option costs as many extra
            // queries as it has rows.
            if (ClienteBloqueadoLGPD(linhas->FieldByName(QStringLiteral("CLIENTE")).AsLargeInt())) {
                linhas->Edit();
                for (const char* campo : {"CPF", "CGC", "DDD_TELEFONE", "TELEFONE", "DDD_CELULAR", "CELULAR",
                                          "DDD_FAX", "FAX", "LOGRADOURO_ENTREGA"}) {
                    // Blanks the in-memory copy alone; the name, the city and the customer code
                    // stay visible.
                    linhas->FieldByName(QString::fromLatin1(campo)).Clear();
                }
                linhas->Post();
            }
        }
        // Folds the edits into the base data, so the blanked fields are not left as pending
        // changes that could be applied to the database.
        linhas->MergeChangeLog();
        linhas->First();
    }
    // The parent is set before release, so the dataset has an owner by the time the unique_ptr
    // lets go. It lives until this module is destroyed unless it is deleted sooner.
    linhas->setParent(this);
    resultado.cdsConCliente = linhas.release();
    // The permissions are looked up only for an empty result; when rows were found, these two
    // members are left as the result was created.
    if (resultado.cdsConCliente->IsEmpty()) {
        resultado.PermissaoFuncao82 = dmGeral->PermissaoFuncao(Aplicacao->Usuario, 82);
        resultado.PermissaoFuncao83 = dmGeral->PermissaoFuncao(Aplicacao->Usuario, 83);
    }
    return resultado;
}

TResultadoRetornaVeiculo TdmBuscaUmClienteFrm::RetornaVeiculo(const TParametrosRetornaVeiculo& pFiltros) {
    TResultadoRetornaVeiculo resultado;
    bool ok = false;
    const qint64 cliente = pFiltros.FCliente.trimmed().toLongLong(&ok);
    // HOJE has its time removed, so a contract whose DTA_FINAL is today at midnight still counts
    // at 14:30. The subquery's max gives one contract per vehicle when several are in force, and
    // null when none is. The outer join keeps vehicles whose model is not registered. Text that is
    // not a number is bound as customer -1 instead of raising an error.
    auto linhas = ConsultaDataSet(
        QStringLiteral(
            "select FS.MODELO, FS.DTA_VENDA, FS.CHASSI, FS.PLACA, FS.COD_FROTA, FP.VENDEDOR, FS.ANO_MODELO, "
            "FS.ANO_FABRICACAO, FS.LISTA_NEGRA, VEMO.DES_MODELO, (select max(OCM.CONTRATO) from "
            "OFI_CONTRATO_MANUTENCAO OCM, OFI_CONTRATO_CHASSI OCC where OCC.CHASSI = FS.CHASSI and "
            "OCC.EMPRESA = "
            "OCM.EMPRESA and OCC.REVENDA = OCM.REVENDA and OCC.CONTRATO = OCM.CONTRATO and OCM.DTA_INICIAL "
            "<= "
            ":HOJE and (OCM.DTA_FINAL is null or OCM.DTA_FINAL >= :HOJE)) CONTRATO from "
            "OFI_FICHA_PROPRIETARIO FP "
            "inner join OFI_FICHA_SEGUIMENTO FS on (FP.CHASSI = FS.CHASSI) left outer join VEI_MODELO VEMO "
            "on "
            "(FS.EMPRESA = VEMO.EMPRESA) and (FS.MODELO = VEMO.MODELO) where FP.PROPRIETARIO_ATUAL = 'S' and "
            "FP.CLIENTE = :CLIENTE"),
        TValoresSQL()
            .Data(QStringLiteral("HOJE"), DateOf(Aplicacao->DataProcessamento))
            .Inteiro(QStringLiteral("CLIENTE"), ok ? cliente : -1)
            .Params);
    linhas->setParent(this);
    resultado.cdsConVeiculo = linhas.release();
    return resultado;
}

// The presence of a row is the answer, so isValid is tested and not the value. A null
// DIREITO_ESQUECIMENTO counts as 'N', and a mark recorded under another company or branch is not
// seen.
bool TdmBuscaUmClienteFrm::ClienteBloqueadoLGPD(qint64 cliente) {
    return PrimeiroValorSQL(
               QStringLiteral("select CLIENTE from FAT_CLIENTE_LGPD where EMPRESA = :EMPRESA and "
                              "REVENDA = :REVENDA and CLIENTE = :CLIENTE and "
                              "coalesce(DIREITO_ESQUECIMENTO,'N') = 'S'"),
               TValoresSQL()
                   .Inteiro(QStringLiteral("EMPRESA"), Aplicacao->Empresa)
                   .Inteiro(QStringLiteral("REVENDA"), Aplicacao->Revenda)
                   .Inteiro(QStringLiteral("CLIENTE"), cliente)
                   .Params)
        .isValid();
}
