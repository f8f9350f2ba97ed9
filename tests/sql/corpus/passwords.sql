create role r login password 'secret';
alter role r with encrypted password E'se\'cret';
alter user r password U&'secr\0065t';
alter role r password $p$secret$p$;
create user mapping for r server s options (user 'r', password 'x');
alter role r password N'secret' valid until 'infinity';
