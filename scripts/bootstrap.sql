-- The register of account sets and the upgrade store: both exist on the server
-- before the system is first used. Safe to run again.
CREATE DATABASE IF NOT EXISTS zls_ts_0;
CREATE TABLE IF NOT EXISTS zls_ts_0.a_ztmc (
    ID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    账套名称 varchar(50),
    数据库 varchar(50)
) ENGINE=InnoDB;

CREATE DATABASE IF NOT EXISTS varidaz_ar;
CREATE TABLE IF NOT EXISTS varidaz_ar.A_系统升级 (
    bb varchar(50),
    wjj varchar(50),
    wjm varchar(50),
    wj LONGBLOB,
    id INT NOT NULL AUTO_INCREMENT PRIMARY KEY
) ENGINE=InnoDB;

-- The uploader's Ed25519 signature over folder word, file name, stamp and content
-- (128 hex digits); the launcher installs no file whose signature fails.
ALTER TABLE varidaz_ar.A_系统升级 ADD COLUMN IF NOT EXISTS sig varchar(128);
