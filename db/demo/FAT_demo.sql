-- A parts sale of the demo branch issued last November, with its NF-e stored as issued, so the
-- recalculation of the PIS/COFINS bases without ICMS has an invoice to read from the database.

INSERT INTO FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR,
    STATUS, TIPO_NF, CANCELAR, DTA_DOCUMENTO, DTA_ENTRADA_SAIDA, CLIENTE, DEPARTAMENTO, USUARIO,
    NFE_CHAVE_ACESSO, VAL_BASE_ICMS, VAL_ICMS, VAL_BASE_PIS, VAL_PIS, VAL_BASE_COFINS, VAL_COFINS,
    TOT_MERCADORIA, TOT_NOTA_FISCAL, VAL_ICMS_COMB_POBREZA)
VALUES (1, 1, 1480, '1', 'P51', 0, 'F', 'S', 'E', TO_DATE('10/11/2026', 'DD/MM/YYYY'),
    TO_DATE('10/11/2026', 'DD/MM/YYYY'), 701, 10, 1, '35261141552908000276550010000014801148014800',
    405.75, 73.04, 405.75, 6.69, 405.75, 30.84, 405.75, 405.75, 0);
INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR,
    ORDEM, ITEM_ESTOQUE, CODFISCAL_OPERACAO, NCM, QUANTIDADE, VAL_UNITARIO_NOTA_ITEM, VAL_TOTAL_NOTA_ITEM,
    VAL_TOTAL_REAL_ITEM, BASE_ICMS, ALIQUOTA_ICMS, VAL_ICMS, BASE_PIS, PCT_PIS, VAL_PIS, BASE_COFINS, PCT_COFINS,
    VAL_COFINS)
VALUES (1, 1, 1480, '1', 'P51', 0, 1, 1, 5102, '87083090', 2, 96.50, 193.00, 193.00, 193.00, 18, 34.74, 193.00,
    1.65, 3.18, 193.00, 7.6, 14.67);
INSERT INTO FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR,
    ORDEM, ITEM_ESTOQUE, CODFISCAL_OPERACAO, NCM, QUANTIDADE, VAL_UNITARIO_NOTA_ITEM, VAL_TOTAL_NOTA_ITEM,
    VAL_TOTAL_REAL_ITEM, BASE_ICMS, ALIQUOTA_ICMS, VAL_ICMS, BASE_PIS, PCT_PIS, VAL_PIS, BASE_COFINS, PCT_COFINS,
    VAL_COFINS)
VALUES (1, 1, 1480, '1', 'P51', 0, 2, 3, 5102, '87088000', 1, 212.75, 212.75, 212.75, 212.75, 18, 38.30, 212.75,
    1.65, 3.51, 212.75, 7.6, 16.17);
INSERT INTO FAT_MOVIMENTO_NFE (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR,
    XML_NFE)
VALUES (1, 1, 1480, '1', 'P51', 0,
'<NFe xmlns="http://www.portalfiscal.inf.br/nfe"><infNFe versao="4.00" Id="NFe35261141552908000276550010000014801148014800"><ide><cUF>35</cUF><cNF>14801480</cNF><natOp>Venda de mercadoria adquirida de terceiros</natOp><mod>55</mod><serie>1</serie><nNF>1480</nNF><dhEmi>2026-11-10T10:15:00-03:00</dhEmi><dhSaiEnt>2026-11-10T10:15:00-03:00</dhSaiEnt><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3509502</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>Quelta 1.0</verProc></ide><emit><CNPJ>41552908000276</CNPJ><xNome>Serra Azul Veiculos e Pecas Ltda</xNome><xFant>Serra Azul Campinas</xFant><enderEmit><xLgr>Avenida das Amoreiras</xLgr><nro>2150</nro><xBairro>Parque Italia</xBairro><cMun>3509502</cMun><xMun>Campinas</xMun><UF>SP</UF><CEP>13036225</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>1932415500</fone></enderEmit><IE>244518730119</IE><CRT>3</CRT></emit><dest><CPF>31874526044</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest><xLgr>Rua Barao de Jaguara</xLgr><nro>410</nro><xBairro>Centro</xBairro><cMun>3509502</cMun><xMun>Campinas</xMun><UF>SP</UF><CEP>13015001</CEP><cPais>1058</cPais><xPais>BRASIL</xPais></enderDest><indIEDest>9</indIEDest></dest><det nItem="1"><prod><cProd>CD-44120</cProd><cEAN>SEM GTIN</cEAN><xProd>Pastilha de freio dianteira jogo</xProd><NCM>87083090</NCM><CFOP>5102</CFOP><uCom>JG</uCom><qCom>2.0000</qCom><vUnCom>96.5000000000</vUnCom><vProd>193.00</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>JG</uTrib><qTrib>2.0000</qTrib><vUnTrib>96.5000000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>193.00</vBC><pICMS>18.0000</pICMS><vICMS>34.74</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>193.00</vBC><pPIS>1.6500</pPIS><vPIS>3.18</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>193.00</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>14.67</vCOFINS></COFINSAliq></COFINS></imposto></det><det nItem="2"><prod><cProd>CD-60233</cProd><cEAN>SEM GTIN</cEAN><xProd>Amortecedor traseiro</xProd><NCM>87088000</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>212.7500000000</vUnCom><vProd>212.75</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>212.7500000000</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>212.75</vBC><pICMS>18.0000</pICMS><vICMS>38.30</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>212.75</vBC><pPIS>1.6500</pPIS><vPIS>3.51</vPIS></PISAliq></PIS><COFINS><COFINSAliq><CST>01</CST><vBC>212.75</vBC><pCOFINS>7.6000</pCOFINS><vCOFINS>16.17</vCOFINS></COFINSAliq></COFINS></imposto></det><total><ICMSTot><vBC>405.75</vBC><vICMS>73.04</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>405.75</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>6.69</vPIS><vCOFINS>30.84</vCOFINS><vOutro>0.00</vOutro><vNF>405.75</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>405.75</vPag></detPag></pag></infNFe></NFe>');

-- A commission formula: (sale - discount) x 3%.
INSERT INTO FAT_FORMULA_COMISSAO (EMPRESA, REVENDA, FORMULA, DES_FORMULA) VALUES (1, 1, 901, 'Comissão de peças');
INSERT INTO FAT_LINHA_FORMULA_COMIS (EMPRESA, REVENDA, FORMULA, SEQUENCIA, OPERADOR, REFERENCIA, CAMPO, VALOR_PERCENTUAL)
    VALUES (1, 1, 901, 1, '+', 'C', 'VLB', 0);
INSERT INTO FAT_LINHA_FORMULA_COMIS (EMPRESA, REVENDA, FORMULA, SEQUENCIA, OPERADOR, REFERENCIA, CAMPO, VALOR_PERCENTUAL)
    VALUES (1, 1, 901, 2, '-', 'C', 'DSC', 0);
INSERT INTO FAT_LINHA_FORMULA_COMIS (EMPRESA, REVENDA, FORMULA, SEQUENCIA, OPERADOR, REFERENCIA, CAMPO, VALOR_PERCENTUAL)
    VALUES (1, 1, 901, 3, '%', 'C', 'PRC', 3);
