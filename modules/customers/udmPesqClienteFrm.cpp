/*
 * Runs the customer search: turns the filled-in filters into one parameterised SELECT, loads the
 * rows into a client data set, works out each customer's credit balance when a balance range is
 * given, and filters by it. BuscaBtnPesquisarClick drives the order: it sets Fprocura, checks the
 * extra columns, makes sure there is a condition, then calls Consulta and FiltraSaldo. Fprocura
 * decides whether the document number is compared with the CPF or the CGC column. With person type
 * 0, an empty first pass is repeated with Fprocura set to "J". The data set may be the caller's or
 * one this module keeps between searches.
 */
#include "modules/customers/udmPesqClienteFrm.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/context/uAplicacao.h"
#include "modules/customers/uServicosClientes.h"
#include "platform/data/Field.h"
#include "platform/text/NumberText.h"
#include "core/sql/QORUtilsSQL.h"

TdmPesqClienteFrm* dmPesqClienteFrm = nullptr;

namespace {

const QString kSemFiltro = QStringLiteral(
    "Nenhuma opção do filtro foi preenchida. Utilize os campos da tela para filtrar os registros desejados.");
const QString kNadaEncontrado = QStringLiteral("Nenhum registro encontrado com os parâmetros informados.");

// A balance as the edit shows it ("1.000,00"): thousands dots dropped, the decimal comma kept for
// the locale's reading.
bool LeSaldo(const QString& texto, double& valor) {
    QString numero = texto.trimmed();
    numero.remove(QLatin1Char('.'));
    numero.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    valor = numero.toDouble(&ok);
    return ok;
}

// The extra columns a caller may add to the select list: a leading comma and plain column
// expressions, nothing that could end or change the statement.
bool FragmentoDeColunas(const QString& fragmento) {
    // An empty fragment is accepted because the extra columns are optional. Quotes, semicolons,
    // hyphens and operators are outside the allowed set, so a column such as ", FC.A - FC.B" is
    // refused; widening the set changes what can reach the SQL text.
    static const QRegularExpression kColunas(QStringLiteral("^\\s*,[A-Za-z0-9_.,()\\s]*$"));
    return fragmento.isEmpty() || kColunas.match(fragmento).hasMatch();
}

}  // namespace

TdmPesqClienteFrm::TdmPesqClienteFrm(QObject* owner) : TdmModeloPadrao(owner) {
    setObjectName(QStringLiteral("dmPesqClienteFrm"));
}

TResultadoBuscaOnCreate TdmPesqClienteFrm::BuscaOnCreate() {
    TResultadoBuscaOnCreate resultado;
    auto categorias = ConsultaDataSet(QStringLiteral(
        "select CATEGORIA, DES_CATEGORIA_CLIENTE from FAT_CATEGORIA_CLIENTE where CATEGORIA >= 0 "
        "order by CATEGORIA"));
    auto ramos = ConsultaDataSet(QStringLiteral("select * from CAC_RAMO_ATIVIDADE order by RAMO_ATIVIDADE"));
    // Both queries have run before either pointer is released, so if the second one throws, the
    // unique_ptr still frees the first data set. Parenting them to the module first means they are
    // owned from the moment release() gives them up.
    categorias->setParent(this);
    ramos->setParent(this);
    resultado.cdsCategoriaCli = categorias.release();
    resultado.cdsRamoAtividade = ramos.release();
    return resultado;
}

// Builds the SQL text and fills valores in step with it, so each placeholder has its parameter.
// Typed values go in as parameters; only FUltimo_Contato is pasted as text. Conditions gather in
// three lists and are joined with "and" at the end. condicao reports whether any was found: when
// it is false the statement ends in a dangling "where" or "and" and must not be run.
QString TdmPesqClienteFrm::MontaSQLPesquisa(const TParametrosBtnPesquisarClick& pFiltros, TParams& valores,
                                            bool& condicao) const {
    QStringList geral;
    QStringList fisica;
    QStringList juridica;
    // Creates the parameter and returns its placeholder in one step: "UF" with "SP" binds SP and
    // yields ":UF". Each name may be used for only one condition per statement, since every call
    // creates another parameter.
    const auto texto = [&valores](const QString& nome, const QString& valor) {
        valores.CreateParam(ftString, nome).SetAsString(valor);
        return QLatin1Char(':') + nome;
    };
    const auto numero = [&valores](const QString& nome, const QString& valor) {
        TParam& param = valores.CreateParam(ftLargeint, nome);
        bool ok = false;
        const qint64 n = valor.trimmed().toLongLong(&ok);
        // Text that is not a whole number still gets its parameter, so the placeholder is matched,
        // but no value is assigned to it.
        if (ok) {
            param.SetAsInteger(n);
        }
        return QLatin1Char(':') + nome;
    };
    const auto data = [&valores](const QString& nome, TDateTime valor) {
        // DateOf drops the time of day, so the bounds depend only on the chosen days and not on
        // the hour a picker may carry.
        valores.CreateParam(ftDateTime, nome).SetAsDateTime(DateOf(valor));
        return QLatin1Char(':') + nome;
    };

    const int pessoa = pFiltros.FRgpPessoaItemIndex;
    static const char* const kPessoa[] = {"FC.FISJUR is not null", "FC.FISJUR = 'F'", "FC.FISJUR = 'J'",
                                          "FC.FISJUR = 'O'"};
    // An index outside 0 to 3 adds no condition. Index 0 does add one, "is not null", so a search
    // across person types still has valid text after "where".
    if (pessoa >= 0 && pessoa <= 3) {
        geral.append(QString::fromLatin1(kPessoa[pessoa]));
    }
    if (!pFiltros.FEdtNomeText.isEmpty()) {
        // The percent sign is appended to the value and not to the SQL, giving a match on the
        // start of the name: "SILVA" is bound as "SILVA%" and finds "SILVA SOUZA" but not "DA
        // SILVA".
        geral.append(QStringLiteral("FC.NOME like ") +
                     texto(QStringLiteral("NOME"), pFiltros.FEdtNomeText + '%'));
    }
    if (!pFiltros.FedtEnderecoText.isEmpty()) {
        geral.append(QStringLiteral("FC.LOGRADOURO_ENTREGA like ") +
                     texto(QStringLiteral("LOGRADOURO"), pFiltros.FedtEnderecoText + '%'));
    }
    if (!pFiltros.FEdtCidadeText.isEmpty()) {
        geral.append(QStringLiteral("FC.MUNICIPIO_ENTREGA like ") +
                     texto(QStringLiteral("MUNICIPIO"), pFiltros.FEdtCidadeText + '%'));
    }
    if (!pFiltros.FEdtUfText.isEmpty()) {
        geral.append(QStringLiteral("FC.UF_ENTREGA = ") + texto(QStringLiteral("UF"), pFiltros.FEdtUfText));
    }
    if (!pFiltros.FEdtCepText.isEmpty()) {
        geral.append(QStringLiteral("FC.CEP_ENTREGA = ") +
                     texto(QStringLiteral("CEP"), pFiltros.FEdtCepText));
    }
    // Each column name also serves as the parameter name, so the pair "DDD_TELEFONE" and "11"
    // becomes FC.DDD_TELEFONE = :DDD_TELEFONE with 11 bound. The pointers only borrow the texts
    // from pFiltros, which outlives this array.
    const std::pair<const char*, const QString*> numeros[] = {
        {"DDD_TELEFONE", &pFiltros.FEdtDDDText},
        {"TELEFONE", &pFiltros.FEdtTelefoneText},
        {"DDD_CELULAR", &pFiltros.FEdtDDDCelularText},
        {"CELULAR", &pFiltros.FEdtCelularText},
    };
    for (const auto& [coluna, valor] : numeros) {
        if (!valor->isEmpty()) {
            const QString nome = QString::fromLatin1(coluna);
            geral.append(QStringLiteral("FC.") + nome + QStringLiteral(" = ") + numero(nome, *valor));
        }
    }
    // The displayed text decides whether a category was chosen, because the key value is an
    // integer that cannot show an empty selection. The key is what gets compared.
    if (pFiltros.FchkCategoriaCliChecked && !pFiltros.FDBCbxCategoriaText.isEmpty()) {
        geral.append(QStringLiteral("FC.CATEGORIA = ") +
                     numero(QStringLiteral("CATEGORIA"), QString::number(pFiltros.FDBCbxCategoriaKeyValue)));
    }
    static const char* const kClassifica[] = {nullptr, "FC.CLIFOR = 'C'", "FC.CLIFOR = 'F'",
                                              "FC.CLIFOR = 'R'", "FC.CLIFOR = 'A'"};
    // Starting at 1 keeps the null entry at position 0 from being read; index 0 means no
    // restriction by classification.
    if (pFiltros.FRgpClassificaItemIndex >= 1 && pFiltros.FRgpClassificaItemIndex <= 4) {
        geral.append(QString::fromLatin1(kClassifica[pFiltros.FRgpClassificaItemIndex]));
    }
    const QString& procura = pFiltros.Fprocura;
    const bool rgInformado = pFiltros.FEdtRGEnabled && !pFiltros.FEdtRGText.isEmpty();
    // The birth or foundation date filters only while its box can be used.
    const bool nascimento = pFiltros.FChkNascimentoEnabled && pFiltros.FChkNascimentoChecked;
    // This block and the company block below exclude each other through procura, which is why both
    // can create DATA_INICIAL and DATA_FINAL without a name appearing twice.
    if ((pessoa == 0 || pessoa == 1 || pessoa == 3) &&
        (procura == QLatin1String("T") || procura == QLatin1String("F") || procura == QLatin1String("O"))) {
        if (!pFiltros.FEdtCGCCPFText.isEmpty()) {
            fisica.append(QStringLiteral("FPF.CPF = ") +
                          texto(QStringLiteral("CPF"), pFiltros.FEdtCGCCPFText));
        }
        if (rgInformado) {
            fisica.append(QStringLiteral("FPF.IDENTIDADE = ") +
                          texto(QStringLiteral("IDENTIDADE"), pFiltros.FEdtRGText));
        }
        if (nascimento) {
            fisica.append(QStringLiteral("FPF.DTA_NASCIMENTO between ") +
                          data(QStringLiteral("DATA_INICIAL"), pFiltros.FDtpIniDate) +
                          QStringLiteral(" and ") + data(QStringLiteral("DATA_FINAL"), pFiltros.FDtpFimDate));
        }
    }
    // Person type 0 gets here only on the second pass, when procura has been changed to "J". The
    // business-line filters therefore have no effect on the first pass of such a search.
    if ((pessoa == 0 || pessoa == 2) && procura == QLatin1String("J")) {
        if (!pFiltros.FEdtCGCCPFText.isEmpty()) {
            juridica.append(QStringLiteral("FPJ.CGC = ") +
                            texto(QStringLiteral("CGC"), pFiltros.FEdtCGCCPFText));
        }
        if (nascimento) {
            juridica.append(QStringLiteral("FPJ.DTA_FUNDACAO between ") +
                            data(QStringLiteral("DATA_INICIAL"), pFiltros.FDtpIniDate) +
                            QStringLiteral(" and ") +
                            data(QStringLiteral("DATA_FINAL"), pFiltros.FDtpFimDate));
        }
        if (!pFiltros.FDBramo1Text.isEmpty()) {
            geral.append(QStringLiteral("Fpj.RAMO_ATIVIDADE = ") +
                         numero(QStringLiteral("RAMO1"), QString::number(pFiltros.FDBramo1KeyValue)));
        }
        if (!pFiltros.FDBramo2Text.isEmpty()) {
            geral.append(QStringLiteral("Fpj.RAMO_ATIVIDADE2 = ") +
                         numero(QStringLiteral("RAMO2"), QString::number(pFiltros.FDBramo2KeyValue)));
        }
        if (rgInformado) {
            geral.append(QStringLiteral("FPF.IDENTIDADE = ") +
                         texto(QStringLiteral("IDENTIDADE"), pFiltros.FEdtRGText));
        }
    }
    // These conditions add to the chosen person type and do not replace it. With index 2 the
    // statement asks for both 'J' and 'F', so no row can match.
    if (pFiltros.FBuscaPossivelConjugeDependente) {
        geral.append(QStringLiteral("FC.FISJUR = 'F'"));
        geral.append(QStringLiteral("FC.TIPO_DEPENDENTE NOT IN ('C', 'D')"));
    }

    // SALDO is selected as a zero constant so that the loaded rows have a numeric column for
    // FiltraSaldo to write the balance into; it stays zero when no range is given.
    QString sql = QStringLiteral(
        "select FC.*, FPF.CPF CPF, FPJ.CGC CGC, CASE FC.BLOQUEIO_CREDITO WHEN '0' THEN 'Sem Bloqueio' "
        "WHEN '1' THEN 'Crédito Normal' WHEN '2' THEN 'Antes Consultar' WHEN '3' THEN 'Crédito Suspenso' "
        "WHEN '4' THEN 'Advogado' WHEN '5' THEN 'Venda Suspensa' END DES_SITUACAO, "
        "00000000000000.000 SALDO");
    // Goes straight after the SALDO column, which is why the fragment needs its own leading comma.
    // The caller must have checked it with FragmentoDeColunas.
    sql += pFiltros.FUltimo_Contato;
    // Both forms are outer joins, so a customer with no person row or no company row is still
    // listed, with CPF or CGC null. The Oracle text has already opened its "where" for the joins
    // and ends in "and", the other ends in "where"; either way the next condition follows
    // directly.
    if (DialetoOracle(Aplicacao->BancoDados)) {
        sql += QStringLiteral(
            "  from FAT_CLIENTE FC, FAT_PESSOA_FISICA FPF,        FAT_PESSOA_JURIDICA FPJ  where FC.CLIENTE "
            "= "
            "FPF.CLIENTE (+)    and FC.CLIENTE = FPJ.CLIENTE (+)    and ");
    } else {
        sql += QStringLiteral(
            "  from FAT_CLIENTE FC LEFT JOIN FAT_PESSOA_FISICA FPF     on FC.CLIENTE = FPF.CLIENTE         "
            "LEFT JOIN FAT_PESSOA_JURIDICA FPJ     on FC.CLIENTE = FPJ.CLIENTE  where ");
    }
    // condicao is taken before the supplier condition below is added. That one begins with "and",
    // so it relies on at least one condition standing before it and cannot be a search on its own.
    const QStringList condicoes = geral + fisica + juridica;
    condicao = !condicoes.isEmpty();
    sql += condicoes.join(QStringLiteral(" and "));
    if (pFiltros.FBuscaFornecedoreServicoTerceiro) {
        sql += QStringLiteral(" and FC.FORNEC_SERVICO_TERCEIRO = 'S' ");
    }
    return sql;
}

// Rebuilds the statement on each call because Fprocura may have changed since the last one. It
// ignores condicao, so the caller has to have checked that there is a condition.
void TdmPesqClienteFrm::Consulta(const TParametrosBtnPesquisarClick& pFiltros, TClientDataSet& cds) const {
    TParams valores;
    bool condicao = false;
    const QString sql = MontaSQLPesquisa(pFiltros, valores, condicao);
    cds.Close();
    // The data set is reused between searches and may still carry the balance filter of the last
    // one, which would hide new rows before their balance is worked out.
    cds.SetFiltered(false);
    cds.SetData(ConsultaDataSet(sql, valores)->Data());
}

// Returns true when the range was applied, false when it was skipped. Consulta has to run first,
// since this walks the loaded rows and needs them unfiltered: every balance must be written before
// the filter reads it.
bool TdmPesqClienteFrm::FiltraSaldo(const TParametrosBtnPesquisarClick& pFiltros, TClientDataSet& cds) const {
    double minimo = 0;
    double maximo = 0;
    // Both bounds must be present and readable. With only one of them the range is ignored and no
    // balance is calculated, which also avoids a credit check per customer.
    if (pFiltros.FEdtValorBuscaText.isEmpty() || pFiltros.FEdtValorBusca2Text.isEmpty() ||
        !LeSaldo(pFiltros.FEdtValorBuscaText, minimo) || !LeSaldo(pFiltros.FEdtValorBusca2Text, maximo)) {
        cds.SetFiltered(false);
        return false;
    }
    for (cds.First(); !cds.Eof(); cds.Next()) {
        double prazo = 0;
        double vencido = 0;
        // Fills prazo and vencido through references, once per row, so the time taken grows with
        // the number of customers found. A limit of 5000 with 1200 in prazo and 300 in vencido
        // leaves a SALDO of 3500. The change is posted to the client data set.
        VerificaCreditoCliente(Aplicacao->Empresa, Aplicacao->Revenda,
                               cds.FieldByName(QStringLiteral("CLIENTE")).AsInteger(),
                               Aplicacao->DataProcessamento, prazo, vencido);
        cds.Edit();
        cds.FieldByName(QStringLiteral("SALDO"))
            .SetAsFloat(cds.FieldByName(QStringLiteral("LIMITE_CREDITO")).AsFloat() - (prazo + vencido));
        cds.Post();
    }
    // The bounds are captured by value because the data set keeps this function after the local
    // variables are gone. Both ends are included: with 1000 to 3500, a balance of exactly 3500 is
    // kept.
    cds.OnFilterRecord = [minimo, maximo](TDataSet& dataSet, bool& aceita) {
        const double saldo = dataSet.FieldByName(QStringLiteral("SALDO")).AsFloat();
        aceita = saldo >= minimo && saldo <= maximo;
    };
    cds.SetFiltered(true);
    return true;
}

// Changes pFiltros: Fprocura is overwritten here and stays "J" after a second pass. Fechar is true
// only when rows were found. cdsConCliente is set whenever the search ran to its end, even with no
// rows, but not after a refusal or an error.
TResultadoBtnPesquisarClick TdmPesqClienteFrm::BuscaBtnPesquisarClick(TParametrosBtnPesquisarClick& pFiltros,
                                                                      TClientDataSet* cdsConsulta) {
    TResultadoBtnPesquisarClick resultado;
    if (cdsConsulta == nullptr) {
        // Created on first use and parented to the module, then shared by later searches that pass
        // no data set. Its contents are replaced each time, so earlier results do not survive a
        // new search.
        if (cdsPvConsulta == nullptr) {
            cdsPvConsulta = new TClientDataSet(this);
        }
        cdsConsulta = cdsPvConsulta;
    }
    static const char* const kProcura[] = {"T", "F", "J", "O"};
    const int pessoa = pFiltros.FRgpPessoaItemIndex;
    pFiltros.Fprocura = pessoa >= 0 && pessoa <= 3 ? QString::fromLatin1(kProcura[pessoa]) : QString();
    // Has to come before any use of MontaSQLPesquisa, which pastes this text into the statement
    // unchanged.
    if (!FragmentoDeColunas(pFiltros.FUltimo_Contato)) {
        resultado.Status = QStringLiteral("00002");
        resultado.MensagemErro = QStringLiteral("Colunas adicionais da pesquisa inválidas.");
        return resultado;
    }
    {
        TParams valores;
        bool condicao = false;
        // A trial build whose SQL and parameters are thrown away; only condicao is wanted, so that
        // an empty search is refused before the database is reached.
        MontaSQLPesquisa(pFiltros, valores, condicao);
        if (!condicao) {
            resultado.MensagemErro = kSemFiltro;
            return resultado;
        }
    }
    try {
        Consulta(pFiltros, *cdsConsulta);
        // The balance range is applied before the test for an empty result, so the second pass is
        // decided on the filtered rows.
        FiltraSaldo(pFiltros, *cdsConsulta);
        cdsConsulta->SetIndexFieldNames(QStringLiteral("NOME"));
        if (!cdsConsulta->IsEmpty()) {
            resultado.Fechar = true;
        } else if (pessoa == 0) {
            // Nothing as a person: the number may be a company's CNPJ. The balances of these rows
            // are worked out as for the first pass before the range applies.
            pFiltros.Fprocura = QStringLiteral("J");
            // A 14-digit number typed with person type 0 was first compared with FPF.CPF and is
            // now compared with FPJ.CGC. The condition check need not be repeated, because index 0
            // always contributes its "is not null" condition. The other filters apply again.
            Consulta(pFiltros, *cdsConsulta);
            FiltraSaldo(pFiltros, *cdsConsulta);
            cdsConsulta->SetIndexFieldNames(QStringLiteral("NOME"));
            resultado.Fechar = !cdsConsulta->IsEmpty();
            if (!resultado.Fechar) {
                resultado.MensagemErro = kNadaEncontrado;
            }
        } else {
            resultado.MensagemErro = kNadaEncontrado;
        }
    } catch (const Exception& e) {
        // Failures in either pass end here: the caller gets a status and a message instead of an
        // exception, and no data set, since the rows may be only partly loaded or calculated.
        resultado.Status = QStringLiteral("00001");
        resultado.MensagemErro = QStringLiteral("Erro ao pesquisar clientes.\r\n") + e.Message();
        resultado.Fechar = false;
        return resultado;
    }
    resultado.cdsConCliente = cdsConsulta;
    return resultado;
}
