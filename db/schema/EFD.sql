-- Tax bookkeeping area.

-- The weighted moving average of the taxes a stock item carries, one row per item and movement
-- day (a rebuilt opening is dated the day before its month).
CREATE TABLE EFD_MEDIA_MOVEL_PONDERADA (
    EMPRESA                         NUMBER(5) NOT NULL,
    REVENDA                         NUMBER(5) NOT NULL,
    ITEM_ESTOQUE                    NUMBER(10) NOT NULL,
    DTA_OPERACAO                    DATE NOT NULL,
    VL_UNIT_ICMS_OP_ESTOQUE         NUMBER(15,2),
    VL_UNIT_ICMS_ST_ESTOQUE         NUMBER(15,2),
    VL_BASE_ICMS_ST_ESTOQUE         NUMBER(15,2),
    VL_UNIT_FCP_ICMS_ST_ESTOQUE     NUMBER(15,2),
    HISTORICO                       VARCHAR2(400),
    CONSTRAINT PK_EFD_MEDIA_MOVEL_PONDERADA PRIMARY KEY (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO)
);
