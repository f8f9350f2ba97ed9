-- load the rowsdelete from t where id = 1;select 1/* a comment */ insert into t values (:v);
update t set a = 2;
